#include "framework/display/Utf8.h"

#include <cstdint>

namespace fw {
namespace {

// Decodes one sequence at text[i]; advances i past it (one byte for an invalid start).
char32_t next(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length;
  char32_t cp;
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    ++i;  // a continuation byte or 0xF8..0xFF where a sequence should start
    return Utf8::REPLACEMENT;
  }
  size_t k = 1;
  for (; k < static_cast<size_t>(length); ++k) {
    if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) break;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (k < static_cast<size_t>(length)) {
    i += k;  // truncated: the bytes read so far are one bad sequence, the next starts fresh
    return Utf8::REPLACEMENT;
  }
  i += length;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Utf8::REPLACEMENT;
  return cp;
}

}  // namespace

std::u32string Utf8::decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out.push_back(next(text, i));
  return out;
}

bool Utf8::isValid(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t before = i;
    char32_t cp = next(text, i);
    // A genuine U+FFFD in the text is three bytes long; a replacement for bad bytes is not
    // always, and the bytes differ.
    if (cp == REPLACEMENT && text.substr(before, i - before) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::string Utf8::encode(char32_t cp) {
  std::string out;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string Utf8::encode(const std::u32string& codepoints) {
  std::string out;
  for (char32_t cp : codepoints) out += encode(cp);
  return out;
}

}  // namespace fw
