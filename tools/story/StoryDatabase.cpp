/*
 * Writes a story into a new encrypted SQLite file through SQLCipher. The key and page settings
 * come first, then the schema and start settings, then all story rows in one transaction. The
 * helpers report failures by throwing, and `write` turns that into false and a message. Labels
 * become numeric ids through StoryIds on the way, so every entry must already have its id: the
 * lookups are dereferenced without a test.
 */
#include "StoryDatabase.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "utils/connection/local/Schema.h"

namespace vedra::story {
namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// One prepared insert, reused for every row of its table.
class Insert {
 public:
  Insert(sqlite3* db, const std::string& sql) : db_(db) {
    // A throw here skips the destructor, but a failed prepare leaves no statement to finalize.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db) + std::string(" (") + sql + ")");
  }
  // Inserts must end before the database is closed, since SQLite refuses to close while a
  // statement is alive. Their scope inside the write functions sees to that.
  ~Insert() { sqlite3_finalize(stmt_); }
  Insert(const Insert&) = delete;
  Insert& operator=(const Insert&) = delete;

  void run(const std::vector<Json>& values) {
    sqlite3_reset(stmt_);
    // A reset keeps the old bindings. Clearing them makes a parameter without a value NULL instead
    // of the previous row's value.
    sqlite3_clear_bindings(stmt_);
    // SQLite numbers its parameters from 1.
    int index = 1;
    for (const Json& value : values) bind(index++, value);
    if (sqlite3_step(stmt_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
  }

 private:
  void bind(int index, const Json& value) {
    if (value.is_null()) {
      sqlite3_bind_null(stmt_, index);
    } else if (value.is_number_integer() || value.is_boolean()) {
      // Booleans are stored as 0 or 1.
      sqlite3_bind_int64(stmt_, index,
                         value.is_boolean() ? value.get<bool>() : value.get<int64_t>());
    } else if (value.is_number()) {
      sqlite3_bind_double(stmt_, index, value.get<double>());
    } else {
      // Arrays and objects are stored as their JSON text. SQLite has to copy the bytes because
      // this string is gone before the statement runs.
      const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
      sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
    }
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before being freed.
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw std::runtime_error(text);
  }
}

// Writes each node with its resolved payload, plus one edge row per child. Rows go in by ascending
// id, so their order doesn't depend on the order of the story's nodes.
void writeNodes(sqlite3* db, const Story& story, const StoryIds& ids, const std::string& stamp,
                StoryDatabase::Counts& counts) {
  Insert node(db,
              "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, "
              "date_delay, read, chat_type_id, modified) VALUES (?, ?, ?, ?, ?, 0, -1, -1, 0, "
              "NULL, ?)");
  Insert edge(db, "INSERT INTO nodes_parents (node_id, parent_id) VALUES (?, ?)");
  std::vector<std::pair<int64_t, const Story::Node*>> order;
  for (const Story::Node& entry : story.nodes) order.emplace_back(*ids.node(entry.label), &entry);
  std::sort(order.begin(), order.end());
  for (const auto& [id, entry] : order) {
    const Json payload = StoryDatabase::resolvedPayload(*entry, ids);
    // A new game stands at its start node; everything else waits to be reached.
    const char* status = entry->type == "start" ? "open" : "closed";
    node.run({id, entry->chapter, entry->type, payload.dump(), status, stamp});
    ++counts.nodes;
    // Taken from the resolved payload, so the edges use the same ids as the stored JSON. The child
    // goes into node_id and the current node into parent_id.
    for (const Json& child : payload["children"]) {
      edge.run({child, id});
      ++counts.edges;
    }
  }
}

// One row per identifier and language, each with its own id: a text in three languages makes three
// rows and adds 3 to the count.
void writeTexts(sqlite3* db, const Story& story, const StoryIds& ids, const std::string& stamp,
                StoryDatabase::Counts& counts) {
  Insert insert(db,
                "INSERT INTO texts (id, identifier, language, text, modified) VALUES (?, ?, ?, "
                "?, ?)");
  for (const Story::Text& text : story.texts) {
    for (const auto& [language, value] : text.translations) {
      insert.run({*ids.text(text.identifier, language), text.identifier, language, value, stamp});
      ++counts.texts;
    }
  }
}

void writeTables(sqlite3* db, const Story& story, const StoryIds& ids) {
  Insert variable(db, "INSERT INTO variables (id, type, name, value) VALUES (?, ?, ?, ?)");
  for (const auto& v : story.variables)
    variable.run({*ids.variable(v.name), v.type, v.name, v.value});
  Insert achievement(db,
                     "INSERT INTO achievements (id, title_id, vedra_points, chapter_id, unlocked) "
                     "VALUES (?, ?, ?, ?, 0)");
  for (const auto& a : story.achievements)
    achievement.run({*ids.achievement(a.label), a.titleId, a.vedraPoints, a.chapter});
  Insert reward(db,
                "INSERT INTO rewards (kind, id, points_needed, file_name, file_ext, sort, "
                "title_id, desc_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (const auto& r : story.rewards)
    reward.run({r.kind, *ids.reward(r.label), r.pointsNeeded, r.fileName, r.fileExt, r.sort,
                r.titleId, r.descId});
  Insert chatType(db,
                  "INSERT INTO chat_types (id, name, username_left, atlas, active, default_type, "
                  "payload, username_right) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (const auto& c : story.chatTypes)
    chatType.run({*ids.chatType(c.label), c.name, c.usernameLeft, c.atlas, c.active ? 1 : 0,
                  c.defaultType ? 1 : 0, Json{{"colors", c.colors}}.dump(), c.usernameRight});
  // Each ad may have its own set of columns, so the statement is built per ad. Columns a and b
  // give "a, b" and "?, ?": parameters can stand for values but not for column names.
  for (const auto& ad : story.ads) {
    std::string names;
    std::string marks;
    std::vector<Json> values;
    for (const auto& [column, value] : ad.columns.items()) {
      names += (names.empty() ? "" : ", ") + column;
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(value);
    }
    // An ad without columns would make an insert with empty lists, which isn't valid SQL.
    if (values.empty()) continue;
    Insert row(db, "INSERT INTO ads (" + names + ") VALUES (" + marks + ")");
    row.run(values);
  }
}

}  // namespace

// Works on a copy, so the story keeps its labels. Text references stay as written, and so does a
// reference that resolves to no id.
Json StoryDatabase::resolvedPayload(const Story::Node& node, const StoryIds& ids) {
  Json payload = node.payload;
  for (const Story::Reference& ref : node.references) {
    if (ref.kind == Story::Reference::Kind::Text) continue;
    if (auto id = ids.resolve(ref)) payload[ref.where] = *id;
  }
  return payload;
}

// On failure the counts are left alone and the file may remain half-written, so the caller has to
// remove it.
bool StoryDatabase::write(const Story& story, const StoryIds& ids, const std::string& path,
                          const std::string& key, const std::string& stamp, Counts* counts,
                          std::string* error) {
  Counts local;
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Owned before the result is tested, because a failed open can still return a handle that must
  // be closed.
  Db db(raw);
  try {
    if (rc != SQLITE_OK) throw std::runtime_error(raw ? sqlite3_errmsg(raw) : "cannot open");
    // The key has to be set before anything touches the file, and the page size after the key but
    // before the first page is written.
    if (sqlite3_key(raw, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(raw));
    // The game opens the file with pages of 1024 bytes and no automatic compaction.
    exec(raw, "PRAGMA cipher_page_size = 1024; PRAGMA auto_vacuum = NONE;");
    std::string message;
    if (!schema::create(raw, schema::NEWEST_VERSION, &message) ||
        !schema::insertStartSettings(raw, schema::NEWEST_VERSION, schema::NEWEST_VERSION, &message))
      throw std::runtime_error(message);
    // One transaction spares a disk sync per row. If a row throws, closing the connection rolls
    // the open transaction back.
    exec(raw, "BEGIN");
    writeNodes(raw, story, ids, stamp, local);
    writeTexts(raw, story, ids, stamp, local);
    writeTables(raw, story, ids);
    exec(raw, "COMMIT");
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  // Closed by hand because the deleter drops the result, and success may be reported only once the
  // file is closed.
  if (sqlite3_close(db.release()) != SQLITE_OK) {
    if (error) *error = "closing the database failed";
    return false;
  }
  if (counts) *counts = local;
  return true;
}

}  // namespace vedra::story
