/*
 * Holds the rows of the variables table in memory and writes single values back. The constructor
 * queues the read, and init fills the list and dispatches INIT. Lookups hand out shared pointers
 * to the cached variables, so a change made through one is seen by every later lookup, but it
 * reaches the database only through saveVariable or the statement from saveStatement.
 */
#include "model/VariablesModel.h"

#include <cmath>

#include "model/Values.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {

VariablesModel::VariablesModel(ModelHost& host) : MainModel(host) {
  app.db().query("SELECT * FROM variables",
                 lifetime.wrap([this](std::optional<DBRows> rows) { init(std::move(rows)); }));
}

void VariablesModel::init(std::optional<DBRows> rows) {
  // A repeated call starts a new list; pointers handed out before then no longer belong to it.
  variables_.clear();
  if (!rows) {
    app.log("VariablesModel: the variables cannot be read; conditions on them will not hold",
            fw::LogLevel::Error);
  } else {
    for (const DBRow& row : *rows) {
      auto variable = std::make_shared<Variable>();
      variable->id = Values::toInteger(Values::member(row, "id"));
      variable->type = Values::toText(Values::member(row, "type"));
      variable->name = Values::toText(Values::member(row, "name"));
      // Loaded values are text, whatever the column holds: the rules of "add" depend on it.
      variable->value = Values::toText(Values::member(row, "value"));
      variables_.push_back(std::move(variable));
    }
  }
  dispatchEventWith(INIT);
}

VariablePtr VariablesModel::getVariableById(const nlohmann::json& id) const {
  double wanted = Values::toNumber(id);
  // Null would read as 0 and could match a row with id 0, so it is refused first; text that is no
  // number gives NaN and finds nothing.
  if (id.is_null() || !std::isfinite(wanted)) return nullptr;
  for (const VariablePtr& variable : variables_) {
    if (static_cast<double>(variable->id) == wanted) return variable;
  }
  return nullptr;
}

VariablePtr VariablesModel::getVariableByName(const std::string& name) const {
  for (const VariablePtr& variable : variables_) {
    if (variable->name == name) return variable;
  }
  return nullptr;
}

std::string VariablesModel::insertVars(const std::string& text) const {
  std::string out = text;
  for (const VariablePtr& variable : variables_) {
    // An empty name would make the slot "%%" and replace literal percent signs.
    if (variable->type != Variable::INPUT || variable->name.empty()) continue;
    const std::string slot = "%" + variable->name + "%";
    const std::string value = Values::toText(variable->value);
    for (size_t at = out.find(slot); at != std::string::npos; at = out.find(slot, at)) {
      out.replace(at, slot.size(), value);
      // The search goes on behind the inserted value, so a value that contains its own slot cannot
      // loop forever. A slot of a variable later in the list is still filled in its turn.
      at += value.size();
    }
  }
  return out;
}

void VariablesModel::saveVariable(const VariablePtr& variable, std::function<void()> done) {
  if (!variable) {
    if (done) done();
    return;
  }
  // The id is copied for the log line, so the callback does not depend on the variable.
  const int64_t id = variable->id;
  DBSql save = saveStatement(*variable);
  app.db().exec(std::move(save.sql), std::move(save.params),
                lifetime.wrap([this, id, done = std::move(done)](std::optional<int64_t> result) {
                  if (!result) {
                    app.log(fw::str("VariablesModel: variable ", id, " could not be saved"),
                            fw::LogLevel::Error);
                  }
                  if (done) done();
                }));
}

DBSql VariablesModel::saveStatement(const Variable& variable) {
  // The value is turned into text now; changes made after this call need another save.
  return {"UPDATE variables SET value = ? WHERE id = ?",
          DBParams::array({Values::toText(variable.value), variable.id})};
}

}  // namespace vedra
