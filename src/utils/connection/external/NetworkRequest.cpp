#include "utils/connection/external/NetworkRequest.h"

#include <exception>
#include <utility>

#include "framework/core/Codecs.h"
#include "framework/core/Log.h"

namespace vedra {
namespace {

constexpr const char* POPUP_TITLE = "Info";  // the popup's own default title

// Data may hold texts from anywhere (a server's titles, a player's name); broken UTF-8 is
// replaced instead of failing the whole request.
std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::shared_ptr<NetworkRequest> NetworkRequest::create(Network& network) {
  return std::shared_ptr<NetworkRequest>(new NetworkRequest(network));
}

fw::HttpClient::FormFields NetworkRequest::body(const nlohmann::json& userinfo,
                                                const std::optional<nlohmann::json>& data) {
  fw::HttpClient::FormFields fields;
  fields.emplace_back("userdata", fw::codecs::base64Encode(jsonText(userinfo)));
  if (data) fields.emplace_back("data", fw::codecs::base64Encode(jsonText(*data)));
  return fields;
}

std::string NetworkRequest::errorText(const std::string& con_error_1571, int code) {
  return con_error_1571 + " (" + std::to_string(code) + ")";
}

void NetworkRequest::sendRequest(const std::string& path, const std::optional<nlohmann::json>& data,
                                 const nlohmann::json& userinfo, Network::Callback cb,
                                 bool showLoader, bool showError) {
  path_ = path;
  cb_ = std::move(cb);
  showLoader_ = showLoader;
  showError_ = showError;
  if (showLoader_) network_.host().startLoading();
  fw::Log::debug("Network: request " + path_);
  // The client keeps this request alive until its one outcome has been handled.
  network_.http().postForm(
      network_.url() + path_, body(userinfo, data),
      [self = shared_from_this()](fw::HttpResult result) { self->onResult(result); });
}

void NetworkRequest::onResult(const fw::HttpResult& result) {
  network_.removeRequest(path_);
  if (result.ok()) {
    onAnswer(result.text());
    return;
  }
  // A body past the size cap is no answer of ours: a transport failure like any other.
  const int code = result.error == fw::HttpError::Security ? NetworkAnswer::ERROR_SECURITY
                                                           : NetworkAnswer::ERROR_IO;
  fw::Log::warn(fw::str("Network: ", path_, " failed (", code, "): ", toString(result.error),
                        result.status ? fw::str(", HTTP ", result.status) : std::string(), ", ",
                        result.message));
  fail(code);
}

void NetworkRequest::onAnswer(const std::string& body) {
  NetworkAnswer answer = NetworkAnswer::decode(body);
  if (answer.kind == NetworkAnswer::Kind::Failed) {
    fw::Log::warn(
        fw::str("Network: ", path_, " answer failed (", answer.code, "): ", answer.problem));
    fail(answer.code);
    return;
  }
  if (answer.kind != NetworkAnswer::Kind::Accepted) {
    if (showError_ && !answer.messageId.empty()) {
      network_.host().showPopup(network_.host().transl(answer.messageId), POPUP_TITLE);
    }
    if (showLoader_) network_.host().stopLoading();
  }
  const bool toCallback = answer.kind == NetworkAnswer::Kind::Accepted ||
                          (answer.kind == NetworkAnswer::Kind::Refused && !showError_);
  if (toCallback) deliver(answer.value);
}

void NetworkRequest::deliver(const nlohmann::json& value) {
  if (!cb_) return;
  try {
    cb_(value);
    return;
  } catch (const std::exception& e) {
    fw::Log::warn(fw::str("Network: ", path_, " answer handling failed (",
                          NetworkAnswer::ERROR_UNUSABLE, "): ", e.what()));
  } catch (...) {
    fw::Log::warn(fw::str("Network: ", path_, " answer handling failed (",
                          NetworkAnswer::ERROR_UNUSABLE, ")"));
  }
  fail(NetworkAnswer::ERROR_UNUSABLE);
}

void NetworkRequest::fail(int code) {
  if (showError_) {
    NetworkHost& host = network_.host();
    host.showPopup(errorText(host.transl("con_error_1571"), code), POPUP_TITLE);
    if (showLoader_) host.stopLoading();
    return;
  }
  if (!cb_) return;
  // The callback may fail on the failure record too (the 1551 after a throwing callback): that
  // ends here, logged, instead of going round again.
  Network::Callback cb = std::move(cb_);
  try {
    cb(NetworkAnswer::failureRecord(code));
  } catch (const std::exception& e) {
    fw::Log::warn(fw::str("Network: ", path_, " callback failed on error ", code, ": ", e.what()));
  } catch (...) {
    fw::Log::warn(fw::str("Network: ", path_, " callback failed on error ", code));
  }
}

}  // namespace vedra
