#pragma once
// The rules by which conditions test story variables and decisions change them. A value keeps
// the kind it last received (text from the database or the player, a number from a decision),
// and the kind decides: "add" sums two numbers but joins anything else as text, so a freshly
// loaded "0" plus 1 gives "01". Pure functions; any thread.
#include <string>

#include <nlohmann/json.hpp>

namespace vedra {

class VariableRules {
 public:
  // The test of a condition node: "lt" and "gt" compare whole numbers, "eq" and "ne" compare
  // the value with the condition's (as texts when both are texts, as numbers otherwise),
  // "like" looks for the condition's text inside the value's. Other types never hold.
  static bool holds(const nlohmann::json& value, const std::string& conditionType,
                    const nlohmann::json& conditionValue);
  static bool equals(const nlohmann::json& value, const nlohmann::json& conditionValue);
  // The value after one change of a decision: "set", "add", "sub"; other types change nothing.
  static nlohmann::json applyChange(const nlohmann::json& value, const std::string& changeType,
                                    const nlohmann::json& changeValue);
};

}  // namespace vedra
