#pragma once
// A list of statements run as one all-or-nothing unit: BEGIN IMMEDIATE, every statement in
// order, COMMIT; the first failure rolls everything back. Made on the UI thread when its queue
// entry starts, run on the database thread.
#include <vector>

#include "utils/connection/local/DBEngine.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class DBTransaction {
 public:
  // reuseStatements keeps the prepared statements for the next run (the game's own saves; never
  // with an authorizer, whose rule holds only for what was prepared under it).
  explicit DBTransaction(std::vector<DBSql> stmts, DBAuthorizer authorizer = {},
                         bool reuseStatements = false);

  // Database thread. ok once committed; otherwise the engine's message, with nothing changed.
  DBResult run(DBEngine& engine);

 private:
  DBResult fail(DBEngine& engine, const std::string& error);

  std::vector<DBSql> stmts_;  // run from the front
  DBAuthorizer authorizer_;   // limits what the statements may do; empty: anything
  bool reuseStatements_ = false;
};

}  // namespace vedra
