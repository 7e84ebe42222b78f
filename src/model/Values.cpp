/*
 * Converts JSON values of any kind into numbers, texts and integers, and numbers back into JSON.
 * Text is trimmed and checked against a strict decimal grammar before strtod sees it, so forms
 * such as hex or "inf" do not count as numbers. The integer conversions start from toNumber where
 * needed and add their own truncation and range limits. No state is kept besides one constant null
 * that member() returns by reference.
 */
#include "model/Values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vedra {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Digits with at most one point, then an optional exponent: "12", "-3.5", ".5", "1e3".
bool isDecimal(const std::string& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // A sign or a point alone has no digit and is refused, while "5." and ".5" pass.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent;
    // "1e" and "1e+" are refused here; strtod alone would read the 1 and ignore the rest.
    if (exponent == 0) return false;
  }
  return i == text.size();
}

}  // namespace

bool Values::isNumericText(const std::string& text) {
  return isDecimal(trimmed(text));
}

double Values::toNumber(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_null()) return 0;
  if (!value.is_string()) return std::numeric_limits<double>::quiet_NaN();
  const std::string text = trimmed(value.get<std::string>());
  if (text.empty()) return 0;
  if (!isDecimal(text)) return std::numeric_limits<double>::quiet_NaN();
  return std::strtod(text.c_str(), nullptr);
}

std::string Values::toText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer()) return value.dump();
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    // Whole numbers below 1e15 print through int64_t, so 4.0 gives "4" and not an exponent form.
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
      return std::to_string(static_cast<int64_t>(number));
    }
    // to_chars without a format writes the shortest text that reads back as the same double, which
    // fits well within 64 characters.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
  }
  return value.dump();
}

int32_t Values::toWholeNumber(const nlohmann::json& value) {
  double number = toNumber(value);
  if (!std::isfinite(number)) return 0;
  number = std::trunc(number);
  // The limits come before the cast, because casting a double outside the int32_t range is
  // undefined: 3e9 becomes 2147483647.
  if (number >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (number <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(number);
}

int64_t Values::toInteger(const nlohmann::json& value, int64_t fallback) {
  // Unsigned values go first: is_number_integer() is true for them too, and the signed read would
  // wrap anything above the int64_t maximum.
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return fallback;
    return static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  double number = toNumber(value);
  // Null is tested by itself because toNumber reads it as 0; blank text does give 0 and not the
  // fallback.
  if (value.is_null() || !std::isfinite(number)) return fallback;
  if (number >= 9.2e18 || number <= -9.2e18) return fallback;
  return static_cast<int64_t>(number);
}

const nlohmann::json& Values::member(const nlohmann::json& object, const std::string& key) {
  // Static, so the returned reference outlives the call. A reference to a found member lives only
  // as long as the object passed in.
  static const nlohmann::json none;
  if (!object.is_object()) return none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

nlohmann::json Values::fromNumber(double number) {
  // 9e15 lies just below 2^53, up to which a double holds every whole number exactly. NaN and
  // infinities stay doubles.
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9e15) {
    return static_cast<int64_t>(number);
  }
  return number;
}

}  // namespace vedra
