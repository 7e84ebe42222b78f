#include "model/VariableRules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/Values.h"

namespace vedra {
namespace {

using nlohmann::json;

struct ConditionCase {
  json value;
  const char* type;
  json conditionValue;
  bool holds;
};

TEST(VariableRules, ConditionsCompareAsTheDesignSays) {
  const std::vector<ConditionCase> cases = {
      // Whole numbers: text is read as a decimal and cut; text that is no number counts as 0.
      {"3.9", "lt", 4, true},
      {"3.9", "gt", 3, false},
      {"abc", "lt", 1, true},
      {"10", "gt", "9", true},
      {"NaN", "gt", -1, true},
      // Equality: texts as texts, otherwise as numbers.
      {"", "eq", 0, true},
      {"3", "eq", 3, true},
      {"03", "eq", 3, true},
      {"03", "eq", "3", false},
      {"3", "eq", "3", true},
      {3, "eq", "3", true},
      {"abc", "eq", 0, false},
      {"abc", "ne", 0, true},
      {"1", "ne", 1, false},
      // Substring, case-sensitive; the empty text is in every text.
      {"Alexander", "like", "xand", true},
      {"Alexander", "like", "XAND", false},
      {"anything", "like", "", true},
      {"5", "between", 5, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VariableRules::holds(c.value, c.type, c.conditionValue), c.holds)
        << c.value.dump() << " " << c.type << " " << c.conditionValue.dump();
  }
}

TEST(VariableRules, ChangesKeepTheKindOfTheirValues) {
  // A loaded value is text: adding joins texts until a "set" made it a number.
  json value = "0";
  value = VariableRules::applyChange(value, "add", 1);
  value = VariableRules::applyChange(value, "add", 1);
  EXPECT_EQ(value, "011");
  value = VariableRules::applyChange(value, "set", 1);
  value = VariableRules::applyChange(value, "add", 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(VariableRules::applyChange(1, "add", "x"), "1x");
  EXPECT_EQ(VariableRules::applyChange("t", "set", "text"), "text");
  EXPECT_EQ(Values::toText(VariableRules::applyChange("5", "sub", 1)), "4");
  EXPECT_EQ(VariableRules::applyChange("5", "multiply", 3), "5");

  const json failed = VariableRules::applyChange("x", "sub", 1);
  EXPECT_EQ(Values::toText(failed), "NaN");
  // What a failed subtraction left reads as 0 in the number tests.
  EXPECT_TRUE(VariableRules::holds(failed, "lt", 1));
  EXPECT_FALSE(VariableRules::holds(failed, "gt", 0));
}

}  // namespace
}  // namespace vedra
