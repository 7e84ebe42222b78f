/*
 * Fixes how JSON values turn into numbers, 32-bit whole numbers and text, with a table of inputs
 * and expected results for each conversion.
 */
#include "model/Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vedra {
namespace {

using nlohmann::json;

TEST(Values, ReadsNumbersTheWayAuthorsAndDecisionsWriteThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A text must be a decimal as a whole, blanks around it aside: "12abc" gives NaN, not 12, while
  // blank text and null count as 0.
  const std::vector<std::pair<json, double>> cases = {
      {3, 3},         {2.5, 2.5},     {"3", 3},      {" 12 ", 12},
      {"-4.5", -4.5}, {".5", 0.5},    {"1e3", 1000}, {"", 0},
      {"  ", 0},      {nullptr, 0},   {true, 1},     {"abc", nan},
      {"12abc", nan}, {"1.2.3", nan}, {"0x10", nan}, {json::array(), nan},
  };
  for (const auto& [value, expected] : cases) {
    const double got = Values::toNumber(value);
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << value.dump();
    } else {
      EXPECT_EQ(got, expected) << value.dump();
    }
  }
}

TEST(Values, WholeNumbersAreCutTowardsZeroAndHeldTo32Bits) {
  // Values out of range stop at the nearest limit instead of wrapping: 1e12 becomes the largest
  // int32_t. NaN becomes 0.
  const std::vector<std::pair<json, int32_t>> cases = {
      {"3.9", 3},
      {"-3.9", -3},
      {"abc", 0},
      {"", 0},
      {"NaN", 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e12, std::numeric_limits<int32_t>::max()},
      {-1e12, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Values::toWholeNumber(value), expected) << value.dump();
  }
}

TEST(Values, TextFormsAreTheShortestDecimals) {
  const std::vector<std::pair<json, std::string>> cases = {
      {"x", "x"},
      {4, "4"},
      {4.0, "4"},
      {0.5, "0.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2, "-2"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {nullptr, ""},
      {true, "true"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Values::toText(value), expected) << value.dump();
  }
  // A number without a fraction is stored as a JSON integer, so it dumps as 4 and not 4.0.
  EXPECT_TRUE(Values::fromNumber(4.0).is_number_integer());
  EXPECT_TRUE(Values::fromNumber(4.5).is_number_float());
}

}  // namespace
}  // namespace vedra
