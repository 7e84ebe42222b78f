/*
 * Keeps the table layout of the game's database as data and derives from it the CREATE TABLE
 * texts, the column lists and the first settings row. Tables and columns carry the layout version
 * that added them, and a layoutVersion argument filters out later ones, so one list describes
 * older and newer files. For a new file, create runs first and insertStartSettings after it with
 * the same layoutVersion, because the insert names the settings columns of that layout.
 */
#include "utils/connection/local/Schema.h"

#include <algorithm>

namespace vedra::schema {
namespace {

// Both make id the engine's row number: an insert that leaves id out gets the next one, and
// AUTOINCREMENT keeps the numbers of deleted rows from being given out again.
constexpr std::string_view KEY_UNIQUE = "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE";
constexpr std::string_view KEY = "INTEGER PRIMARY KEY AUTOINCREMENT";

// A column is its name, its SQL type with any constraints, and the default as raw SQL text, where
// "" means no DEFAULT clause. A trailing 2 is the layout version that added the column or, after
// the column list as in ads, the whole table. The order here is the column order in a created
// file.
std::vector<Table> buildTables() {
  return {
      {"settings",
       {
           {"id", KEY_UNIQUE, "0"},
           {"app_id", "TEXT", ""},
           {"version", "INTEGER", ""},
           {"language", "TEXT", ""},
           {"sound", "INTEGER", "0"},
           {"music", "INTEGER", "-1"},
           {"vedra_points", "INTEGER", "0"},
           {"localtime", "INTEGER", "0"},
           {"app_init", "INTEGER", ""},
           {"tut_decision", "INTEGER", ""},
           {"push_id", "TEXT", ""},
           {"bgsound", "TEXT", ""},
           {"batterysave", "INTEGER(11)", "(0)"},
           {"node_sort", "INTEGER", "(0)"},
           {"current_bg", "TEXT", ""},
           {"bg_brightness", "STRING", ""},
           {"push_auth", "TEXT", ""},
           {"delay_bonus", "INTEGER", "(0)"},
           {"vedra_status", "TEXT", ""},
           {"premium_currency", "INTEGER", "0"},
           {"premium_currency_init", "INTEGER", "0"},
           {"skipcosts_multiplier", "INTEGER", "0"},
           {"skipcosts_max", "INTEGER", "0"},
           {"chat_fade", "INTEGER", "(1)"},
           {"first_skip", "INTEGER", "(0)"},
           // Patch 2 adds these four to older files (reward_fbshare then with default 60).
           {"reward_fbshare", "INTEGER", "(0)", 2},
           {"reward_storelink", "INTEGER", "(0)", 2},
           {"fbshare_rewarded", "INTEGER", "(0)", 2},
           {"storelink_rewarded", "INTEGER", "(0)", 2},
       }},
      {"nodes",
       {
           {"id", KEY_UNIQUE, ""},
           {"chapter_id", "INTEGER", "1"},
           {"type", "TEXT", ""},
           {"payload", "TEXT", "-1"},
           {"status", "TEXT", "-1"},
           {"sort", "INTEGER", "0"},
           {"date_start", "INTEGER", ""},
           {"date_delay", "INTEGER", ""},
           {"read", "INTEGER", ""},
           {"chat_type_id", "INTEGER", ""},
           {"modified", "TEXT", ""},
       }},
      {"texts",
       {
           {"id", KEY_UNIQUE, ""},
           {"identifier", "TEXT", ""},
           {"language", "TEXT", ""},
           {"text", "TEXT", ""},
           {"modified", "TEXT", ""},
       }},
      {"variables",
       {
           {"id", KEY_UNIQUE, ""},
           {"type", "TEXT", ""},
           {"name", "TEXT", ""},
           {"value", "TEXT", ""},
       }},
      {"achievements",
       {
           {"id", KEY_UNIQUE, ""},
           {"title_id", "INTEGER", ""},
           {"vedra_points", "INTEGER", ""},
           {"chapter_id", "INTEGER", ""},
           {"unlocked", "INTEGER", "0"},
       }},
      {"rewards",
       {
           {"kind", "TEXT", ""},
           {"id", KEY_UNIQUE, ""},
           {"points_needed", "INTEGER", ""},
           {"file_name", "TEXT", "0"},
           {"file_ext", "TEXT", "0"},
           {"sort", "INTEGER", ""},
           {"title_id", "INTEGER", ""},
           {"desc_id", "INTEGER", ""},
       }},
      {"chat_types",
       {
           {"id", KEY, ""},
           {"name", "TEXT", "0"},
           {"username_left", "TEXT", "0"},
           {"atlas", "TEXT", ""},
           {"active", "INTEGER", ""},
           {"default_type", "INTEGER", ""},
           {"payload", "TEXT", ""},
           {"username_right", "TEXT", ""},
       }},
      {"ads",
       {
           {"id", KEY, ""},
           {"title_de", "TEXT", ""},
           {"image_path", "TEXT", ""},
           {"link_ios", "TEXT", ""},
           {"link_android", "TEXT", ""},
           {"image_name", "TEXT", ""},
           {"title_en", "TEXT", ""},
           {"image_width", "TEXT", ""},
           {"image_height", "TEXT", ""},
           {"db_id", "INTEGER", "(0)"},
           {"banner_path", "TEXT", ""},
           {"banner_name", "TEXT", ""},
           {"description_de", "TEXT", ""},
           {"description_en", "TEXT", ""},
       },
       2},
      {"logs",
       {
           {"id", KEY, ""},
           {"log_entry", "TEXT", ""},
           {"created", "TEXT", ""},
           {"sort", "INTEGER", ""},
       }},
      {"nodes_parents",
       {
           {"id", KEY_UNIQUE, ""},
           {"node_id", "INTEGER NOT NULL", ""},
           {"parent_id", "INTEGER NOT NULL", ""},
       }},
      {"phonecalls",
       {
           {"filename", "TEXT", ""},
           {"text_id", "TEXT", ""},
           {"id", KEY, ""},
           {"has_clicked", "INTEGER", "(0)"},
       }},
  };
}

// Runs the statements of sql in order and stops at the first that fails; those before it stay in
// effect unless a transaction is rolled back. The engine allocates message, so it is copied into
// *error before it is freed.
bool execAll(sqlite3* db, const std::string& sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

}  // namespace

const std::vector<Table>& tables() {
  // Built on the first call and kept unchanged until the program ends, so the pointers from
  // findTable stay valid.
  static const std::vector<Table> all = buildTables();
  return all;
}

const Table* findTable(std::string_view name) {
  for (const Table& table : tables()) {
    // Compares exact case, unlike SQL itself: "Settings" finds nothing here.
    if (table.name == name) return &table;
  }
  return nullptr;
}

std::vector<std::string> columnNames(std::string_view table, int layoutVersion) {
  std::vector<std::string> names;
  const Table* found = findTable(table);
  // An unknown table and one added later both give an empty list: columnNames("ads", 1) has no
  // names.
  if (!found || found->addedInVersion > layoutVersion) return names;
  for (const Column& column : found->columns) {
    if (column.addedInVersion <= layoutVersion) names.emplace_back(column.name);
  }
  return names;
}

// Leaves out later columns but does not look at the version of the table itself; createStatements
// does that. The column unlocked of achievements becomes "unlocked" INTEGER DEFAULT 0.
std::string createStatement(const Table& table, int layoutVersion) {
  std::string sql = "CREATE TABLE " + std::string(table.name) + " (";
  bool first = true;
  for (const Column& column : table.columns) {
    if (column.addedInVersion > layoutVersion) continue;
    // first turns false at the first column written, not the first one visited, so a skipped
    // column leaves no stray comma.
    if (!first) sql += ", ";
    first = false;
    sql += "\"" + std::string(column.name) + "\" " + std::string(column.type);
    // The default goes in as it stands: "(0)" gives DEFAULT (0). Without the clause, a column that
    // an insert leaves out holds NULL.
    if (!column.defaultValue.empty()) sql += " DEFAULT " + std::string(column.defaultValue);
  }
  return sql + ")";
}

std::vector<std::string> createStatements(int layoutVersion) {
  std::vector<std::string> statements;
  for (const Table& table : tables()) {
    if (table.addedInVersion <= layoutVersion)
      statements.push_back(createStatement(table, layoutVersion));
  }
  return statements;
}

// One transaction around all tables, so a failure leaves none of them behind. The statements have
// no IF NOT EXISTS: a table that already exists makes the whole call fail. No transaction may be
// open on db, because the inner BEGIN would fail and the ROLLBACK would then undo the caller's
// work.
bool create(sqlite3* db, int layoutVersion, std::string* error) {
  std::string sql = "BEGIN;";
  for (const std::string& statement : createStatements(layoutVersion)) sql += statement + ";";
  sql += "COMMIT;";
  if (execAll(db, sql, error)) return true;
  // *error already holds the reason, so the outcome of the rollback is not reported; if BEGIN
  // itself failed there is nothing to roll back.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

// These values take the place of the column defaults, such as music 1 instead of -1. id is left
// out so that the engine assigns it.
nlohmann::ordered_json startSettings(int layoutVersion, int contentVersion) {
  // A new game: the first start chooses the language, the device report fills the ids and the
  // server's game values; the skip prices here hold until it answers.
  const nlohmann::ordered_json all = {
      {"app_id", ""},
      {"version", contentVersion},
      {"language", ""},
      {"sound", 1},
      {"music", 1},
      {"vedra_points", 0},
      {"localtime", -1},
      {"app_init", 0},
      {"tut_decision", 0},
      {"push_id", ""},
      {"bgsound", "loop"},
      {"batterysave", 0},
      {"node_sort", 0},
      {"current_bg", "default"},
      {"bg_brightness", 0},
      {"push_auth", ""},
      {"delay_bonus", 0},
      {"vedra_status", "offline"},
      {"premium_currency", 0},
      {"premium_currency_init", 0},
      {"skipcosts_multiplier", 10},
      {"skipcosts_max", 75},
      {"chat_fade", 1},
      {"first_skip", 0},
      {"reward_fbshare", 0},
      {"reward_storelink", 0},
      {"fbshare_rewarded", 0},
      {"storelink_rewarded", 0},
  };
  const std::vector<std::string> columns = columnNames("settings", layoutVersion);
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  for (const auto& [name, value] : all.items()) {
    // An insert that names a column the file lacks would fail, so at layout 1 the four columns
    // marked 2 drop out. A name missing from the settings table is dropped without a message, so a
    // renamed column has to change in both lists.
    if (std::find(columns.begin(), columns.end(), name) != columns.end()) row[name] = value;
  }
  return row;
}

// Adds a row on each call without looking for an existing one, so it belongs to a file whose
// settings table is still empty.
bool insertStartSettings(sqlite3* db, int layoutVersion, int contentVersion, std::string* error) {
  const nlohmann::ordered_json row = startSettings(layoutVersion, contentVersion);
  std::string names;
  std::string marks;
  // Builds both lists in step, one mark for each name: app_id and version give "app_id", "version"
  // and ?, ?.
  for (const auto& [name, value] : row.items()) {
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
    marks += marks.empty() ? "?" : ", ?";
  }
  const std::string sql = "INSERT INTO settings (" + names + ") VALUES (" + marks + ")";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    if (error) *error = sqlite3_errmsg(db);
    return false;
  }
  // Walks the same row in the same order as the names, so value n meets mark n; the engine counts
  // marks from 1.
  int index = 1;
  for (const auto& [name, value] : row.items()) {
    // What is not text is read as an integer, which fits the values startSettings gives. A
    // fraction added there would be cut, and a null would throw.
    if (value.is_string()) {
      const std::string& text = value.get_ref<const std::string&>();
      sqlite3_bind_text(stmt, index++, text.c_str(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_int64(stmt, index++, value.get<int64_t>());
    }
  }
  // An INSERT yields no rows, so success is SQLITE_DONE at the first step. The message is taken
  // before finalize, while it still belongs to this step.
  const bool done = sqlite3_step(stmt) == SQLITE_DONE;
  if (!done && error) *error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return done;
}

}  // namespace vedra::schema
