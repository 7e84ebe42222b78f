#pragma once
// Carries out one request of the Network front and turns its one outcome into a callback or an
// error popup:
//   outcome                         showError                       no showError
//   transport failure, undecodable  popup, no callback              callback(failure record)
//   or unusable answer
//   success true                    callback(answer)                callback(answer)
//   success false                   popup of `message`, no callback callback(answer)
//   success missing or odd          popup of `message`, no callback nothing
// A callback that throws counts as an unusable answer (1551). UI thread only.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/net/HttpResult.h"
#include "utils/connection/external/Network.h"
#include "utils/connection/external/NetworkAnswer.h"

namespace vedra {

class NetworkRequest : public std::enable_shared_from_this<NetworkRequest> {
 public:
  // One instance serves one request; it keeps itself alive until the outcome arrives.
  static std::shared_ptr<NetworkRequest> create(Network& network);

  void sendRequest(const std::string& path, const std::optional<nlohmann::json>& data,
                   const nlohmann::json& userinfo, Network::Callback cb, bool showLoader,
                   bool showError);

  // The form fields of a request: `userdata` always, `data` only when there is data.
  static fw::HttpClient::FormFields body(const nlohmann::json& userinfo,
                                         const std::optional<nlohmann::json>& data);
  // The popup text of a failure: the text of con_error_1571, a blank and the code in brackets.
  static std::string errorText(const std::string& con_error_1571, int code);

 private:
  explicit NetworkRequest(Network& network) : network_(network) {}
  void onResult(const fw::HttpResult& result);
  void onAnswer(const std::string& body);
  void fail(int code);
  void deliver(const nlohmann::json& value);

  Network& network_;
  std::string path_;
  Network::Callback cb_;
  bool showLoader_ = true;
  bool showError_ = true;
};

}  // namespace vedra
