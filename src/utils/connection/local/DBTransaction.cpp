#include "utils/connection/local/DBTransaction.h"

#include "framework/core/Log.h"

namespace vedra {
namespace {

bool isEmptyText(const std::string& sql) {
  return sql.find_first_not_of(" \t\r\n;") == std::string::npos;
}

}  // namespace

DBTransaction::DBTransaction(std::vector<DBSql> stmts, DBAuthorizer authorizer,
                             bool reuseStatements)
    : stmts_(std::move(stmts)),
      authorizer_(std::move(authorizer)),
      reuseStatements_(reuseStatements && !authorizer_) {
  fw::Log::debug("Transaction DBTransaction");
}

DBResult DBTransaction::fail(DBEngine& engine, const std::string& error) {
  if (!reuseStatements_) engine.guardStatements(false);
  fw::Log::warn("Transaction Error: " + error);
  DBResult result;
  result.ok = false;
  result.error = error;
  std::string rollbackError;
  // Some failures (a full disk) make the engine roll back on its own.
  if (!engine.inTransaction() || engine.execPlain("ROLLBACK", &rollbackError)) {
    fw::Log::debug("Rollback successful");
  } else {
    fw::Log::error("Rollback failed: " + rollbackError);
  }
  return result;
}

DBResult DBTransaction::run(DBEngine& engine) {
  std::string error;
  // Immediate: the write lock is taken at the begin, so no statement of the list can fail later
  // for want of it.
  if (!engine.execPlain("BEGIN IMMEDIATE", &error)) {
    fw::Log::warn("Transaction Error: " + error);
    DBResult result;
    result.ok = false;
    result.error = error;
    return result;
  }
  fw::Log::debug("Transaction beginn");
  // The game's own saves need no guard; setting one would make the engine prepare every kept
  // statement again.
  if (!reuseStatements_) engine.guardStatements(true, authorizer_ ? &authorizer_ : nullptr);
  if (stmts_.empty()) fw::Log::debug("Empty SQL QUERY - Skip");  // "no statement at all"
  for (const DBSql& stmt : stmts_) {
    if (isEmptyText(stmt.sql)) {
      fw::Log::debug("Empty SQL QUERY - Skip");
      continue;
    }
    fw::Log::debug(stmt.sql);
    // Statements prepared under a transaction's rule are not kept for others.
    DBResult step = engine.run(stmt.sql, stmt.params, false, reuseStatements_);
    if (!step.ok) return fail(engine, step.error);
    if (step.statements == 0) fw::Log::debug("Empty SQL QUERY - Skip");
  }
  if (!reuseStatements_) engine.guardStatements(false);
  if (!engine.execPlain("COMMIT", &error)) return fail(engine, error);
  fw::Log::debug("Transaction successful");
  return DBResult{};
}

}  // namespace vedra
