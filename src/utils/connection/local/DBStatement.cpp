/*
 * Turns SQL text into prepared engine statements, fills their placeholders from JSON and reads
 * result rows back as JSON. prepare makes the object and hands back the unread text, so a caller
 * can loop over several statements; bind then sets the values, and run steps to the end and leaves
 * the statement ready for another bind. Failures come back as false or nullptr with the reason in
 * *error, so error must not be null. The object owns its sqlite3_stmt and borrows the connection,
 * which has to outlive it.
 */
#include "utils/connection/local/DBStatement.h"

#include <climits>

#include "framework/core/Log.h"

namespace vedra {
namespace {

// Copied at once, because later calls on the connection may overwrite the engine's own buffer.
std::string engineError(sqlite3* db) {
  return sqlite3_errmsg(db);
}

// The object key a named placeholder is looked up under: ":name" first as written, then bare.
const DBValue* findNamed(const DBParams& params, const char* name) {
  auto it = params.find(name);
  if (it != params.end()) return &*it;
  // ":id" falls back to the key "id"; when the object has both, ":id" wins. The result points into
  // params and lives no longer than it.
  if (name[0] == ':' || name[0] == '@' || name[0] == '$') {
    it = params.find(name + 1);
    if (it != params.end()) return &*it;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<DBStatement> DBStatement::prepare(sqlite3* db, std::string_view sql,
                                                  std::string* error, std::string_view* rest) {
  // An empty *error beside nullptr is how the caller tells blank text from a refused statement, so
  // an old message must not remain.
  error->clear();
  if (sql.size() > INT_MAX) {
    *error = "statement too long";
    return nullptr;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  // Set before rc is checked, so it moves on after a failure too. For "A; B" the tail starts after
  // the semicolon, used is 2 and *rest becomes " B". sql is a copy of the view, so rest may point
  // to the view the caller passed in.
  if (rest) {
    size_t used = tail ? static_cast<size_t>(tail - sql.data()) : sql.size();
    *rest = sql.substr(used);
  }
  if (rc != SQLITE_OK) {
    *error = engineError(db);
    sqlite3_finalize(stmt);
    return nullptr;
  }
  if (!stmt) return nullptr;
  return std::unique_ptr<DBStatement>(new DBStatement(db, stmt));
}

DBStatement::~DBStatement() {
  sqlite3_finalize(stmt_);
}

std::string_view DBStatement::sql() const {
  const char* text = sqlite3_sql(stmt_);
  return text ? std::string_view(text) : std::string_view();
}

// A name used twice counts once: ":a, :a" gives 1, while "?, ?" gives 2.
int DBStatement::placeholders() const {
  return sqlite3_bind_parameter_count(stmt_);
}

bool DBStatement::bindValue(int index, const DBValue& value, std::string* error) {
  int rc = SQLITE_OK;
  switch (value.type()) {
    case DBValue::value_t::null:
    case DBValue::value_t::discarded:
      rc = sqlite3_bind_null(stmt_, index);
      break;
    case DBValue::value_t::boolean:
      rc = sqlite3_bind_int(stmt_, index, value.get<bool>() ? 1 : 0);
      break;
    case DBValue::value_t::number_integer:
      rc = sqlite3_bind_int64(stmt_, index, value.get<int64_t>());
      break;
    // 9223372036854775807 still fits the engine's signed integer; one more is bound as a double
    // and loses exactness.
    case DBValue::value_t::number_unsigned: {
      uint64_t u = value.get<uint64_t>();
      rc = u > static_cast<uint64_t>(INT64_MAX)
               ? sqlite3_bind_double(stmt_, index, static_cast<double>(u))
               : sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(u));
      break;
    }
    case DBValue::value_t::number_float:
      rc = sqlite3_bind_double(stmt_, index, value.get<double>());
      break;
    case DBValue::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    }
    case DBValue::value_t::binary: {
      const auto& bytes = value.get_binary();
      // The engine stores a null pointer as NULL, so an empty blob needs its own call.
      rc = bytes.empty()
               ? sqlite3_bind_zeroblob(stmt_, index, 0)
               : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
      break;
    }
    // Invalid UTF-8 is replaced, where a plain dump would throw. SQLITE_TRANSIENT makes the engine
    // copy the text, which is gone when this case ends.
    case DBValue::value_t::array:
    case DBValue::value_t::object: {
      // JSON columns (payloads, colour sets) take a record as its text.
      std::string text = value.dump(-1, ' ', false, DBValue::error_handler_t::replace);
      rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    }
  }
  if (rc != SQLITE_OK) {
    *error = fw::str("cannot bind value ", index, ": ", engineError(db_));
    return false;
  }
  return true;
}

bool DBStatement::bind(const DBParams& params, std::string* error) {
  sqlite3_clear_bindings(stmt_);
  const int count = placeholders();
  // A bare null means "no values", so storing NULL through a single placeholder takes the array
  // [null].
  if (params.is_null() || (params.is_array() && params.empty()) ||
      (params.is_object() && params.empty())) {
    if (count == 0) return true;
    *error = fw::str("statement has ", count, " placeholders but no values were given");
    return false;
  }
  if (params.is_array()) {
    if (static_cast<int>(params.size()) != count) {
      *error = fw::str("statement has ", count, " placeholders but ", params.size(),
                       " values were given");
      return false;
    }
    // The engine counts placeholders from 1 and the array from 0: placeholder 1 takes params[0].
    for (int i = 1; i <= count; ++i) {
      if (!bindValue(i, params[static_cast<size_t>(i - 1)], error)) return false;
    }
    return true;
  }
  if (!params.is_object()) {
    // A single scalar for a single placeholder reads naturally at call sites.
    if (count != 1) {
      *error = fw::str("statement has ", count, " placeholders but one value was given");
      return false;
    }
    return bindValue(1, params, error);
  }
  // Goes by placeholder, not by key: a placeholder without a key fails, while extra keys are left
  // unread.
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt_, i);
    if (!name || name[0] == '?') {
      *error = fw::str("placeholder ", i, " has no name but the values are named");
      return false;
    }
    const DBValue* value = findNamed(params, name);
    if (!value) {
      *error = fw::str("no value for placeholder ", name);
      return false;
    }
    if (!bindValue(i, *value, error)) return false;
  }
  return true;
}

DBRow DBStatement::readRow() const {
  DBRow row = DBRow::object();
  const int columns = sqlite3_column_count(stmt_);
  for (int c = 0; c < columns; ++c) {
    const char* name = sqlite3_column_name(stmt_, c);
    // Columns that share a name share one cell, so the last one wins; a join needs aliases to keep
    // both.
    DBValue& cell = row[name ? name : ""];
    // The type is that of this row's value, not the declared one, so a column may change type
    // between rows.
    switch (sqlite3_column_type(stmt_, c)) {
      case SQLITE_INTEGER:
        cell = static_cast<int64_t>(sqlite3_column_int64(stmt_, c));
        break;
      case SQLITE_FLOAT:
        cell = sqlite3_column_double(stmt_, c);
        break;
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        cell = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, c)));
        break;
      }
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, c));
        const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt_, c));
        cell = DBValue::binary(std::vector<uint8_t>(bytes, bytes + size));
        break;
      }
      default:
        cell = nullptr;
        break;
    }
  }
  return row;
}

bool DBStatement::run(DBRows* rows, std::string* error) {
  bool ok = true;
  for (;;) {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      // Stepping goes on without rows too, since the statement has to finish its work. Rows read
      // before a failure stay in *rows.
      if (rows) rows->push_back(readRow());
      continue;
    }
    if (rc != SQLITE_DONE) {
      *error = engineError(db_);
      ok = false;
    }
    break;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  return ok;
}

}  // namespace vedra
