/*
 * Tests conditions on story values and computes the value that a change leaves. All loose typing
 * is resolved through Values, and the functions only return results, so storing a changed value is
 * up to the caller.
 */
#include "model/VariableRules.h"

#include <cmath>

#include "model/Values.h"

namespace vedra {
namespace {

// A stored NULL behaves like the empty text it stands for.
bool isText(const nlohmann::json& value) {
  return value.is_string() || value.is_null();
}

}  // namespace

// The kinds decide: the texts "3" and "3.0" differ, but "3.0" equals the number 3, and null equals
// the number 0.
bool VariableRules::equals(const nlohmann::json& value, const nlohmann::json& conditionValue) {
  if (isText(value) && isText(conditionValue)) {
    return Values::toText(value) == Values::toText(conditionValue);
  }
  // One side is a number: the other is read as one; text that is no number equals nothing.
  double left = Values::toNumber(value);
  double right = Values::toNumber(conditionValue);
  return !std::isnan(left) && !std::isnan(right) && left == right;
}

bool VariableRules::holds(const nlohmann::json& value, const std::string& conditionType,
                          const nlohmann::json& conditionValue) {
  // Both sides are cut to whole numbers first, so 3.9 is neither "gt" nor "lt" 3.
  if (conditionType == "lt")
    return Values::toWholeNumber(value) < Values::toWholeNumber(conditionValue);
  if (conditionType == "gt")
    return Values::toWholeNumber(value) > Values::toWholeNumber(conditionValue);
  if (conditionType == "eq") return equals(value, conditionValue);
  if (conditionType == "ne") return !equals(value, conditionValue);
  if (conditionType == "like") {
    // An empty or null condition value is found in any text, so "like" then holds.
    return Values::toText(value).find(Values::toText(conditionValue)) != std::string::npos;
  }
  return false;
}

nlohmann::json VariableRules::applyChange(const nlohmann::json& value,
                                          const std::string& changeType,
                                          const nlohmann::json& changeValue) {
  if (changeType == "set") return changeValue;
  if (changeType == "add") {
    // Only two real JSON numbers are summed: 5 and 3 give 8, but "5" and 3 give "53".
    if (value.is_number() && changeValue.is_number()) {
      return Values::fromNumber(value.get<double>() + changeValue.get<double>());
    }
    return Values::toText(value) + Values::toText(changeValue);
  }
  if (changeType == "sub") {
    // Unlike "add", this reads texts as numbers: "5" less 2 gives the number 3, and "abc" less 2
    // gives NaN.
    return Values::fromNumber(Values::toNumber(value) - Values::toNumber(changeValue));
  }
  return value;
}

}  // namespace vedra
