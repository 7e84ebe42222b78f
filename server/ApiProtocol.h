#pragma once
// The game's request protocol as the server speaks it: a form POST whose `userdata` (and
// optional `data`) are Base64 of JSON, answered by Base64 of a JSON object with `success` and
// `message`. Parsing checks every field and says what was wrong; nothing here throws.
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vedra::server {

class ApiProtocol {
 public:
  using Fields = std::multimap<std::string, std::string>;

  static constexpr size_t MAX_FIELD_BYTES = 8192;  // also the form body cap of cpp-httplib

  // Who is asking, checked: os one of "ios", "win", "android"; lang and app_id may be absent.
  struct UserInfo {
    std::string env;
    std::string os;
    std::optional<std::string> lang;
    std::optional<std::string> appId;
  };
  struct Request {
    UserInfo user;
    std::optional<nlohmann::json> data;  // absent when the request has no `data`
  };

  static std::optional<Request> parse(const Fields& fields, std::string* error);
  // Base64 of JSON text into a value; nullopt (and why) for anything else.
  static std::optional<nlohmann::json> decodeField(const std::string& text, std::string* error);

  // {"success": true, "message": false} with the members of extra.
  static std::string accept(const nlohmann::json& extra = nlohmann::json::object());
  // A refusal the app takes as such (no retry): `message` false, `error` says why.
  static std::string refuse(const std::string& why);
  static std::string encode(const nlohmann::json& answer);

  // An installation id: the app makes 10 lower-case hex characters; ids that older versions
  // stored are accepted when they look like ids (2 to 64 of [0-9A-Za-z_-]).
  static bool isAppId(const std::string& text);
  static bool isKnownOs(const std::string& os);
  // A text of at most maxBytes bytes without control characters.
  static bool isPlainText(const nlohmann::json& value, size_t maxBytes);
};

}  // namespace vedra::server
