#pragma once
// Base64, MD5 and SHA-256 over OpenSSL's EVP interface.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::codecs {

std::string base64Encode(std::string_view bytes);
// Accepts the standard alphabet with or without padding and ignores line breaks; nullopt for
// anything else.
std::optional<std::string> base64Decode(std::string_view text);
std::string md5Hex(std::string_view bytes);     // 32 lower-case hex characters
std::string sha256Hex(std::string_view bytes);  // 64 lower-case hex characters
std::string sha256(std::string_view bytes);     // 32 raw bytes
std::string toHex(std::string_view bytes);

}  // namespace fw::codecs
