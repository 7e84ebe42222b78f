#pragma once
// One prepared engine statement: binds JSON values to its placeholders, runs to the end and
// collects the result rows. Used only on the database thread.
#include <sqlcipher/sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "utils/connection/local/DBTypes.h"

namespace vedra {

class DBStatement {
 public:
  // Prepares the first statement of sql. On success *rest holds the text after it (further
  // statements, or only blanks). Gives nullptr with *error empty when sql holds no statement
  // (blanks, a lone ";" or a comment), nullptr with *error set when the engine refuses it.
  static std::unique_ptr<DBStatement> prepare(sqlite3* db, std::string_view sql, std::string* error,
                                              std::string_view* rest);
  ~DBStatement();
  DBStatement(const DBStatement&) = delete;
  DBStatement& operator=(const DBStatement&) = delete;

  // Binds an array to the placeholders in order or an object by name; the number of values must
  // match the placeholders (a forgotten value would silently store NULL otherwise).
  bool bind(const DBParams& params, std::string* error);
  // Steps to the end, appending rows when rows is not null, then resets and unbinds, so a cached
  // statement holds no lock and no value between runs.
  bool run(DBRows* rows, std::string* error);

  std::string_view sql() const;
  int placeholders() const;

 private:
  DBStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  bool bindValue(int index, const DBValue& value, std::string* error);
  DBRow readRow() const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace vedra
