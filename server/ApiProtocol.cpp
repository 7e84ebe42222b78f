/*
 * Turns the form fields of a POST into a checked request, and JSON answers into Base64 text. parse
 * is the way in: it fetches and decodes `userdata`, checks its members, then decodes `data` and
 * leaves the shape of that value to its caller. The first step that fails fills the error text and
 * ends the work with nullopt. Answers go the other way, with accept and refuse each building an
 * object for encode.
 */
#include "ApiProtocol.h"

#include <algorithm>
#include <regex>

#include "framework/core/Codecs.h"

namespace vedra::server {
namespace {

// A null result has two meanings: with error untouched the field is absent, with error filled it
// was repeated. Callers must pass an empty error and look at it afterwards. The pointer reaches
// into fields and lives only as long as that map entry.
const std::string* single(const ApiProtocol::Fields& fields, const std::string& name,
                          std::string* error) {
  auto [begin, end] = fields.equal_range(name);
  if (begin == end) return nullptr;
  if (std::next(begin) != end) {
    *error = "`" + name + "` given more than once";
    return nullptr;
  }
  return &begin->second;
}

std::optional<ApiProtocol::UserInfo> userInfo(const nlohmann::json& value, std::string* error) {
  if (!value.is_object()) {
    *error = "userdata is not a JSON object";
    return std::nullopt;
  }
  ApiProtocol::UserInfo user;
  auto env = value.find("env");
  if (env == value.end() || !ApiProtocol::isPlainText(*env, 16)) {
    *error = "userdata.env missing or not a short text";
    return std::nullopt;
  }
  user.env = env->get<std::string>();
  auto os = value.find("os");
  if (os == value.end() || !os->is_string() || !ApiProtocol::isKnownOs(os->get<std::string>())) {
    *error = "userdata.os is not one of ios, win, android";
    return std::nullopt;
  }
  user.os = os->get<std::string>();
  auto lang = value.find("lang");
  if (lang != value.end() && !lang->is_null()) {
    if (!ApiProtocol::isPlainText(*lang, 16)) {
      *error = "userdata.lang is not a short text";
      return std::nullopt;
    }
    user.lang = lang->get<std::string>();
  }
  auto appId = value.find("app_id");
  // "" is the app's own value before its first device report.
  if (appId != value.end() && !appId->is_null() && *appId != "") {
    if (!appId->is_string() || !ApiProtocol::isAppId(appId->get<std::string>())) {
      *error = "userdata.app_id is not an installation id";
      return std::nullopt;
    }
    user.appId = appId->get<std::string>();
  }
  return user;
}

}  // namespace

std::optional<nlohmann::json> ApiProtocol::decodeField(const std::string& text,
                                                       std::string* error) {
  // The cap applies to the Base64 text before decoding: 8192 characters hold at most 8192 / 4 * 3
  // = 6144 bytes of JSON.
  if (text.size() > MAX_FIELD_BYTES) {
    *error = "field longer than " + std::to_string(MAX_FIELD_BYTES) + " bytes";
    return std::nullopt;
  }
  std::optional<std::string> json = fw::codecs::base64Decode(text);
  if (!json) {
    *error = "field is not Base64";
    return std::nullopt;
  }
  nlohmann::json value = nlohmann::json::parse(*json, nullptr, false);
  if (value.is_discarded()) {
    *error = "field is not Base64 of valid JSON";
    return std::nullopt;
  }
  return value;
}

std::optional<ApiProtocol::Request> ApiProtocol::parse(const Fields& fields, std::string* error) {
  std::string why;
  const std::string* userdata = single(fields, "userdata", &why);
  if (!userdata) {
    *error = why.empty() ? "no `userdata` field" : why;
    return std::nullopt;
  }
  std::optional<nlohmann::json> user = decodeField(*userdata, &why);
  if (!user) {
    *error = "userdata: " + why;
    return std::nullopt;
  }
  Request request;
  std::optional<UserInfo> info = userInfo(*user, error);
  if (!info) return std::nullopt;
  request.user = std::move(*info);
  const std::string* data = single(fields, "data", &why);
  // why is still empty after a good `userdata`, so text in it here can only mean a repeated
  // `data`.
  if (!why.empty()) {
    *error = why;
    return std::nullopt;
  }
  if (data) {
    request.data = decodeField(*data, &why);
    if (!request.data) {
      *error = "data: " + why;
      return std::nullopt;
    }
  }
  return request;
}

std::string ApiProtocol::encode(const nlohmann::json& answer) {
  // With replace, bytes that are not UTF-8 become U+FFFD; the default handler would throw.
  return fw::codecs::base64Encode(
      answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string ApiProtocol::accept(const nlohmann::json& extra) {
  nlohmann::json answer = {{"success", true}, {"message", false}};
  // update overwrites, so a `success` or `message` in extra replaces the value set above.
  if (extra.is_object()) answer.update(extra);
  return encode(answer);
}

std::string ApiProtocol::refuse(const std::string& why) {
  return encode({{"success", false}, {"message", false}, {"error", why}});
}

bool ApiProtocol::isAppId(const std::string& text) {
  static const std::regex pattern("[0-9A-Za-z_-]{2,64}");
  return std::regex_match(text, pattern);
}

bool ApiProtocol::isKnownOs(const std::string& os) {
  return os == "ios" || os == "win" || os == "android";
}

bool ApiProtocol::isPlainText(const nlohmann::json& value, size_t maxBytes) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // The limit counts bytes, so an umlaut in UTF-8 uses two. Without the cast, a signed char would
  // make bytes from 0x80 up negative, hence below 0x20 and refused.
  return text.size() <= maxBytes && std::none_of(text.begin(), text.end(), [](char c) {
           return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
         });
}

}  // namespace vedra::server
