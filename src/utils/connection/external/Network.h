#pragma once
// The one front through which models talk to the game server. Every request is a form POST of
// the user information and the request's data (both Base64 of JSON) to the API base; the answer
// reaches the caller's callback, or a popup, by the rules of NetworkRequest. A request whose
// path is in flight behind another path's request is dropped. UI thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/EventLoop.h"
#include "framework/net/HttpClient.h"
#include "utils/connection/external/NetworkHost.h"

namespace vedra {

class Config;

class Network {
 public:
  // Receives the decoded answer object or a failure record {"con_error": code}.
  using Callback = std::function<void(const nlohmann::json&)>;

  // Answers are a few hundred bytes; anything near this is not an answer of ours.
  static constexpr size_t MAX_ANSWER_BYTES = 1u << 20;

  // The front of the process while it lives (the first one made); null before it is made.
  static Network* getInstance();

  // The HTTP client follows the configuration: its CA bundle, whether plain http is allowed
  // (loopback development only) and the default time-outs.
  Network(fw::EventLoop& loop, NetworkHost& host, const Config& conf);
  // Tests pass shorter time-outs.
  Network(fw::EventLoop& loop, NetworkHost& host, const Config& conf,
          fw::HttpClient::Options httpOptions);
  // Requests still in flight are abandoned: none of their callbacks runs.
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  static fw::HttpClient::Options httpOptions(const Config& conf);

  // Sends one request, or drops it (logged, its callback never runs) when its path is in flight
  // and the oldest request in flight is for another path.
  void sendRequest(const std::string& path, std::optional<nlohmann::json> data = std::nullopt,
                   Callback cb = {}, bool showLoader = true, bool showError = true);
  // Removes the first in-flight entry of path; called when a request ends, before its callback.
  void removeRequest(const std::string& path);

  // The configured API base followed by one more "/": a request goes to url() + path.
  std::string url() const;
  // Built anew for every request: env, os, lang and app_id.
  nlohmann::json userInfo();
  const std::vector<std::string>& activeRequests() const { return _active_requests; }

  fw::HttpClient& http() { return http_; }
  NetworkHost& host() { return host_; }

 private:
  NetworkHost& host_;
  const Config& conf_;
  std::vector<std::string> _active_requests;  // paths in flight, oldest first
  fw::HttpClient http_;                       // last: its worker stops before the rest goes
};

}  // namespace vedra
