#include "utils/connection/external/NetworkAnswer.h"

#include <optional>

#include "framework/core/Codecs.h"

namespace vedra {
namespace {

std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t\r\n";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

}  // namespace

NetworkAnswer NetworkAnswer::decode(std::string_view body) {
  NetworkAnswer answer;
  // Servers like to end a body with a line break; Base64 itself never has blanks.
  std::optional<std::string> json = fw::codecs::base64Decode(trimmed(body));
  if (!json) {
    answer.code = ERROR_UNDECODABLE;
    answer.problem = "the answer is not Base64 text";
    return answer;
  }
  // The parser also rejects invalid UTF-8, so every accepted value can be written out again.
  nlohmann::json parsed = nlohmann::json::parse(*json, nullptr, false);
  if (parsed.is_discarded()) {
    answer.code = ERROR_UNDECODABLE;
    answer.problem = "the decoded answer is not valid JSON";
    return answer;
  }
  if (!parsed.is_object()) {
    answer.code = ERROR_UNUSABLE;
    answer.problem = std::string("the answer is JSON ") + parsed.type_name() + ", not an object";
    return answer;
  }
  auto success = parsed.find("success");
  answer.kind = success == parsed.end() ? Kind::Undecided : classify(*success);
  auto message = parsed.find("message");
  // `message` is false for none; an empty text means none as well.
  if (message != parsed.end() && message->is_string()) {
    answer.messageId = message->get<std::string>();
  }
  answer.value = std::move(parsed);
  return answer;
}

NetworkAnswer::Kind NetworkAnswer::classify(const nlohmann::json& success) {
  // The server has always been read loosely here: 1 is true and 0 is false.
  if (success.is_boolean()) return success.get<bool>() ? Kind::Accepted : Kind::Refused;
  if (success.is_number()) {
    double number = success.get<double>();
    if (number == 1) return Kind::Accepted;
    if (number == 0) return Kind::Refused;
  }
  return Kind::Undecided;
}

bool NetworkAnswer::isFailureRecord(const nlohmann::json& value) {
  return value.is_object() && value.contains("con_error");
}

}  // namespace vedra
