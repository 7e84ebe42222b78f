#pragma once
// Values that cross the database layer: rows come back as JSON records and parameters go in as
// JSON, because settings rows, payloads and variables are JSON values (number, text or null)
// everywhere else in the game. Nothing here knows the engine.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vedra {

// One column value: integer, real, text, null (and binary for BLOB columns).
using DBValue = nlohmann::json;
// One result row: column name -> value, as the engine returned it.
using DBRow = nlohmann::json;
using DBRows = std::vector<DBRow>;
// Values for the placeholders of a statement: an array for "?" placeholders (in order), an object
// for named ones (":name", "@name" or "$name"; a key may be written with or without the prefix),
// null for none. Every value that comes from the player or the server travels this way.
using DBParams = nlohmann::json;

// One statement of a transaction: its SQL text and the values for its placeholders.
struct DBSql {
  std::string sql;
  DBParams params;

  DBSql(const char* text) : sql(text ? text : "") {}
  DBSql(std::string text, DBParams values = nullptr)
      : sql(std::move(text)), params(std::move(values)) {}
};

// What a statement of a transaction asks to do, as the engine reports it while preparing the
// statement. A content update from the server restricts its statements with a DBAuthorizer.
struct DBAction {
  enum class Kind {
    Read,         // table, column
    Insert,       // table
    Update,       // table, column
    Delete,       // table
    CreateTable,  // table
    DropTable,    // table
    AlterTable,   // table
    CreateIndex,  // table (the indexed one), detail: index name
    DropIndex,    // table, detail: index name
    Select,       // a SELECT statement as a whole
    Function,     // detail: function name
    Pragma,       // detail: pragma name
    Other,        // triggers, views, attach, analyze, ...
  };
  Kind kind = Kind::Other;
  std::string table;
  std::string column;
  std::string detail;
};

// Returns false to refuse the action; the statement then fails and its transaction rolls back.
using DBAuthorizer = std::function<bool(const DBAction&)>;

// How the opening of the working copy ended.
struct DBOpenResult {
  bool ok = false;
  std::string message;  // the reason when !ok
  int tables = 0;       // tables in the opened file; 0 means a file without the game's data
};

}  // namespace vedra
