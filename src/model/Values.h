#pragma once
// How the story reads the loosely typed values of payloads, variables and settings: a value may
// arrive as a number, as text holding a number, or as text. These are the conversions every
// rule of the engine shares, so a "3" written by an author and a 3 set by a decision behave the
// same everywhere the story compares or changes a value. Pure functions; any thread.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vedra {

class Values {
 public:
  // A value as a number: numbers as they are, true/false as 1/0, null and blank text as 0,
  // text holding one decimal number (blanks around it allowed) as that number, anything else
  // NaN.
  static double toNumber(const nlohmann::json& value);
  // A value as text: text as it is, numbers in their shortest decimal form ("4", "0.5",
  // "NaN"), null as the empty text, true/false as "true"/"false".
  static std::string toText(const nlohmann::json& value);
  // A value as a whole number: its number cut towards zero and held to the 32-bit range;
  // NaN and infinities give 0. So the text "3.9" counts as 3 and "abc" as 0.
  static int32_t toWholeNumber(const nlohmann::json& value);
  // A value as a whole 64-bit number (cut towards zero); fallback for null, NaN, infinities and
  // numbers out of range.
  static int64_t toInteger(const nlohmann::json& value, int64_t fallback = 0);
  // The member of an object, or null when the object lacks it (or is no object).
  static const nlohmann::json& member(const nlohmann::json& object, const std::string& key);
  // The number as a JSON value: whole numbers as integers, so they print without a fraction.
  static nlohmann::json fromNumber(double number);
  // Whether the text is one decimal number, blanks around it allowed.
  static bool isNumericText(const std::string& text);
};

}  // namespace vedra
