/*
 * Hands requests to NetworkRequest objects and tracks them by path in _active_requests.
 * sendRequest consults that list before appending to it, and removeRequest must take the entry out
 * when a request ends, or the path keeps counting as in flight.
 */
#include "utils/connection/external/Network.h"

#include <algorithm>
#include <utility>

#include "Config.h"
#include "framework/core/Log.h"
#include "utils/connection/external/NetworkRequest.h"

namespace vedra {
namespace {

Network* instance = nullptr;

}  // namespace

Network* Network::getInstance() {
  return instance;
}

Network::Network(fw::EventLoop& loop, NetworkHost& host, const Config& conf)
    : Network(loop, host, conf, httpOptions(conf)) {}

Network::Network(fw::EventLoop& loop, NetworkHost& host, const Config& conf,
                 fw::HttpClient::Options httpOptions)
    : host_(host), conf_(conf), http_(loop, std::move(httpOptions)) {
  // A later Network leaves the first one registered, and the destructor clears the pointer only
  // for the registered one.
  if (!instance) instance = this;
}

Network::~Network() {
  if (instance == this) instance = nullptr;
}

fw::HttpClient::Options Network::httpOptions(const Config& conf) {
  fw::HttpClient::Options options;
  // The client's connect and low-speed time-outs end a server that never answers as an I/O
  // error (1571); without them such a request would keep its path in flight for good and every
  // other path would be dropped behind it.
  options.allowPlainHttp = conf.ALLOW_HTTP;
  options.caFile = conf.CA_FILE;
  options.maxBodyBytes = MAX_ANSWER_BYTES;
  return options;
}

std::string Network::url() const {
  return conf_.url() + "/";
}

nlohmann::json Network::userInfo() {
  return {{"env", "prod"},
          {"os", conf_.os()},
          {"lang", host_.getSetting("language")},
          {"app_id", host_.getSetting("app_id")}};
}

void Network::sendRequest(const std::string& path, std::optional<nlohmann::json> data, Callback cb,
                          bool showLoader, bool showError) {
  // A path at the front passes: with [a, b] in flight, another b is dropped, while another a is
  // sent and gives [a, b, a].
  auto inFlight = std::find(_active_requests.begin(), _active_requests.end(), path);
  if (inFlight != _active_requests.end() && inFlight != _active_requests.begin()) {
    fw::Log::info(fw::str("Network: ", path, " dropped: already in flight behind ",
                          _active_requests.front()));
    return;
  }
  nlohmann::json userinfo = userInfo();
  // Listed before sending, so a request that ended within the call would still find its entry to
  // remove.
  _active_requests.push_back(path);
  NetworkRequest::create(*this)->sendRequest(path, data, userinfo, std::move(cb), showLoader,
                                             showError);
}

void Network::removeRequest(const std::string& path) {
  // Erases one entry, the oldest: [a, b, a] without a becomes [b, a], and a further a is then
  // dropped behind b. An unlisted path changes nothing.
  auto it = std::find(_active_requests.begin(), _active_requests.end(), path);
  if (it != _active_requests.end()) _active_requests.erase(it);
}

}  // namespace vedra
