#pragma once
// HTTP(S) requests over libcurl's multi interface. All transfers run on one worker thread owned
// by the client; the UI thread only queues requests and receives each outcome as a task posted
// to the EventLoop. Every public function is for the UI thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "framework/net/HttpResult.h"

namespace fw {

class HttpClient {
 public:
  using RequestId = uint64_t;
  using Callback = std::function<void(HttpResult)>;
  using FormFields = std::vector<std::pair<std::string, std::string>>;

  struct Options {
    int64_t connectTimeoutMs = 15000;
    // A transfer slower than lowSpeedLimit bytes/s for lowSpeedTimeSec seconds is given up; this
    // is also what ends a server that accepts the request and never answers.
    long lowSpeedLimit = 1;
    long lowSpeedTimeSec = 30;
    size_t maxBodyBytes = 64u << 20;  // content files are the largest thing we fetch
    long maxRedirects = 5;            // redirects are followed to https addresses only
    // Plain http is refused unless this is set (loopback tests, a development server).
    bool allowPlainHttp = false;
    std::string caFile;  // PEM bundle to trust instead of the system's; empty: the system's
    std::string userAgent = "Vedra";
  };

  explicit HttpClient(EventLoop& loop);
  HttpClient(EventLoop& loop, Options options);
  // Aborts every transfer still running and joins the worker; no callback runs afterwards.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // POSTs the fields url-encoded (application/x-www-form-urlencoded, UTF-8); the answer is text.
  RequestId postForm(const std::string& url, const FormFields& fields, Callback callback);
  // GETs the body as raw bytes. maxBytes (0: the client's maxBodyBytes) caps this one body in
  // place of the client's cap, larger or smaller; a body that grows past it ends the transfer
  // with HttpError::TooLarge.
  RequestId getBytes(const std::string& url, Callback callback, size_t maxBytes = 0);
  // The request's callback will never run. False when it already ran or the id is unknown.
  bool cancel(RequestId id);
  size_t inFlight() const { return callbacks_.size(); }
  const Options& options() const { return options_; }

  // "a=1&b=%C3%A4": every byte outside the unreserved set percent-encoded.
  static std::string formEncode(const FormFields& fields);

 private:
  class Worker;
  struct Pending {
    Callback callback;
    std::string what;  // "GET https://host/path" for the log, without query or user info
  };

  RequestId start(const std::string& url, std::string postBody, bool isPost, Callback callback,
                  size_t maxBytes = 0);
  void deliver(RequestId id, HttpResult result);

  EventLoop& loop_;
  Options options_;
  RequestId nextId_ = 1;
  std::unordered_map<RequestId, Pending> callbacks_;  // requests whose outcome is awaited
  Lifetime lifetime_;                                 // guards the tasks the worker posts
  std::unique_ptr<Worker> worker_;                    // last member: joined before the rest goes
};

}  // namespace fw
