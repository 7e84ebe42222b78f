/*
 * Queues a one-row settings query and dispatches INIT when it is answered, even if it failed.
 */
#include "model/LogsModel.h"

#include "utils/connection/local/DBConnection.h"

namespace vedra {

LogsModel::LogsModel(ModelHost& host) : MainModel(host) {
  app.db().query("SELECT * FROM settings LIMIT 1",
                 lifetime.wrap([this](std::optional<DBRows>) { dispatchEventWith(INIT); }));
}

}  // namespace vedra
