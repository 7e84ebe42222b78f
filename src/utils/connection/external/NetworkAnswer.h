#pragma once
// One server answer body taken apart: Base64 text of a JSON object whose `success` says whether
// the request was served and whose `message` names a text to show on refusal. Pure and
// exception-free, so any bytes a server (or an attacker in between) sends end in a failure code.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vedra {

class NetworkAnswer {
 public:
  // Failure codes handed to callbacks as {"con_error": code}.
  static constexpr int ERROR_IO = 1571;           // no connection, time-out, HTTP failure
  static constexpr int ERROR_SECURITY = 1561;     // TLS, certificate or a refused scheme
  static constexpr int ERROR_UNDECODABLE = 1521;  // not Base64 text of valid JSON
  static constexpr int ERROR_UNUSABLE = 1551;     // not an object, or handling it failed

  enum class Kind {
    Accepted,   // `success` true (or 1)
    Refused,    // `success` false (or 0)
    Undecided,  // an object whose `success` is missing or of another kind
    Failed,     // undecodable or not an object: see code
  };

  static NetworkAnswer decode(std::string_view body);
  static nlohmann::json failureRecord(int code) { return {{"con_error", code}}; }
  // True for a failure record as handed to callbacks.
  static bool isFailureRecord(const nlohmann::json& value);

  Kind kind = Kind::Failed;
  int code = 0;           // the failure code when Failed
  nlohmann::json value;   // the decoded object (not for Failed)
  std::string messageId;  // the text identifier to show on refusal; empty for none
  std::string problem;    // why it failed, for the log; never holds answer content

 private:
  static Kind classify(const nlohmann::json& success);
};

}  // namespace vedra
