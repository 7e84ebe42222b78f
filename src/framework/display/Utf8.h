#pragma once
// UTF-8 decoding that never fails: every invalid byte sequence (stray continuation bytes,
// truncated or overlong sequences, surrogates, values past U+10FFFF) becomes one U+FFFD.
#include <string>
#include <string_view>

namespace fw {

class Utf8 {
 public:
  static constexpr char32_t REPLACEMENT = 0xFFFD;

  static std::u32string decode(std::string_view text);
  static std::string encode(char32_t codepoint);
  static std::string encode(const std::u32string& codepoints);
  static bool isValid(std::string_view text);
};

}  // namespace fw
