#pragma once
// The one definition of the database layout: every table with its columns in declared order,
// their declared types and defaults. The story compiler builds the shipped file from it, the
// patcher's tests build older layouts from it (a layout version leaves out what later patches
// add). Plain functions on a caller's open connection; no state, usable from any thread that
// owns the handle.
#include <sqlcipher/sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vedra::schema {

// Layout and content version of a fully patched file; the shipped database states it.
inline constexpr int NEWEST_VERSION = 4;

struct Column {
  std::string_view name;
  std::string_view type;          // declared type with its constraints, as written in CREATE
  std::string_view defaultValue;  // SQL of the DEFAULT clause ("0", "(0)", "-1"); empty: none
  int addedInVersion = 1;         // layout version that first has the column
};

struct Table {
  std::string_view name;
  std::vector<Column> columns;
  int addedInVersion = 1;  // layout version that first has the table
};

// Every table in creation order.
const std::vector<Table>& tables();
// The table of that name, or nullptr.
const Table* findTable(std::string_view name);
// Column names of a table as the given layout version has them (empty for an unknown table).
std::vector<std::string> columnNames(std::string_view table, int layoutVersion = NEWEST_VERSION);

// "CREATE TABLE name (...)" with the columns that layout version has.
std::string createStatement(const Table& table, int layoutVersion = NEWEST_VERSION);
// The CREATE TABLE statements of every table that layout version has. Version 1 is the layout
// before patch 2: no `ads` table and no reward columns in `settings`.
std::vector<std::string> createStatements(int layoutVersion = NEWEST_VERSION);

// Runs createStatements on db inside one transaction; false with the engine's message on error.
bool create(sqlite3* db, int layoutVersion = NEWEST_VERSION, std::string* error = nullptr);

// The settings row of a new game (column -> value, in declared column order), limited to the
// columns of that layout version; `version` holds the given content version.
nlohmann::ordered_json startSettings(int layoutVersion = NEWEST_VERSION,
                                     int contentVersion = NEWEST_VERSION);
// Inserts that row with bound parameters.
bool insertStartSettings(sqlite3* db, int layoutVersion = NEWEST_VERSION,
                         int contentVersion = NEWEST_VERSION, std::string* error = nullptr);

}  // namespace vedra::schema
