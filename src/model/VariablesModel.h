#pragma once
// The story variables: decisions change them, the name input fills one, conditions test them and
// texts quote the input variables as %name%. Every change is saved at once, one update per
// change. UI thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/MainModel.h"
#include "model/Variable.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class VariablesModel : public MainModel {
 public:
  // Queues the read of every variable; INIT follows (also when the read failed, logged: the
  // story then runs without variables).
  explicit VariablesModel(ModelHost& host);

  void init(std::optional<DBRows> rows);

  // The first variable with that id; a numeric id and its text form are the same id.
  VariablePtr getVariableById(const nlohmann::json& id) const;
  VariablePtr getVariableByName(const std::string& name) const;
  // Every "%name%" of an input variable replaced by its value, variable by variable in list
  // order.
  std::string insertVars(const std::string& text) const;
  // Stores the value as text (a number in its shortest form, a failed subtraction as "NaN"),
  // bound as a parameter; done runs when the write has finished, whether it worked or not.
  void saveVariable(const VariablePtr& variable, std::function<void()> done = {});
  // The statement saveVariable runs, for a save that must land together with others.
  static DBSql saveStatement(const Variable& variable);

  const std::vector<VariablePtr>& variables() const { return variables_; }

 private:
  std::vector<VariablePtr> variables_;
};

}  // namespace vedra
