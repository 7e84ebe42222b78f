#pragma once
// Fixtures for the request front: an in-process API server on loopback whose answers a test
// sets per path (and can hold back), a port nothing listens on, a server that accepts and never
// answers, a recording double of the application, and the configuration pointed at a server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Config.h"
#include "framework/core/Codecs.h"
#include "framework/net/HttpClient.h"
#include "utils/connection/external/Network.h"
#include "utils/connection/external/NetworkHost.h"

namespace vedra::nettest {

inline std::string b64json(const nlohmann::json& value) {
  return fw::codecs::base64Encode(value.dump());
}

// What the server received: the path as sent and the decoded form fields.
struct Received {
  std::string path;
  std::string contentType;
  std::multimap<std::string, std::string> fields;

  bool has(const std::string& name) const { return fields.count(name) != 0; }
  // The JSON inside a Base64 field; null when missing or broken.
  nlohmann::json json(const std::string& name) const {
    auto it = fields.find(name);
    if (it == fields.end()) return nullptr;
    auto text = fw::codecs::base64Decode(it->second);
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }
};

class ApiServer {
 public:
  ApiServer() {
    server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      received_.push_back({req.path, req.get_header_value("Content-Type"), req.params});
      cv_.notify_all();
      cv_.wait(lock, [&] { return held_.count(req.path) == 0 || stopping_; });
      auto it = answers_.find(req.path);
      std::string body = it != answers_.end() ? it->second : defaultAnswer_;
      auto status = statuses_.find(req.path);
      if (status != statuses_.end()) res.status = status->second;
      lock.unlock();
      res.set_content(body, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing before the loop runs: a test that ends at once would hang in join.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ApiServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  // The body every path without its own answer gets.
  void answerAll(std::string body) {
    std::lock_guard lock(mutex_);
    defaultAnswer_ = std::move(body);
  }
  // path as the server sees it, e.g. "//devices/saveInfo".
  void answer(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(body);
  }
  void answerStatus(const std::string& path, int status) {
    std::lock_guard lock(mutex_);
    statuses_[path] = status;
  }
  // Requests to path wait unanswered until release(path).
  void hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_.insert(path);
  }
  void release(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      held_.erase(path);
    }
    cv_.notify_all();
  }
  // Waits (real time) until count requests have arrived.
  bool waitForRequests(size_t count, int timeoutMs = 5000) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return received_.size() >= count; });
  }
  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const Received& r : received()) out.push_back(r.path);
    return out;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Received> received_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, int> statuses_;
  std::multiset<std::string> held_;
  std::string defaultAnswer_ = b64json({{"success", true}, {"message", false}});
  bool stopping_ = false;
};

// A loopback port with nothing listening on it: connections are refused.
inline int refusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Listens and lets the kernel accept connections, but never reads or answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The application as the front sees it, recording what it was asked to do.
class RecordingHost : public NetworkHost {
 public:
  std::vector<std::string> popups;  // texts; the title is checked to be "Info"
  std::vector<std::string> titles;
  int loadingStarted = 0;
  int loadingStopped = 0;
  nlohmann::json settings = {{"language", "de"}, {"app_id", "0123456789"}};

  void showPopup(const std::string& text, const std::string& title) override {
    popups.push_back(text);
    titles.push_back(title);
  }
  std::string transl(const std::string& key) override { return "<" + key + ">"; }
  void startLoading() override { ++loadingStarted; }
  void stopLoading() override { ++loadingStopped; }
  nlohmann::json getSetting(const std::string& key) override {
    auto it = settings.find(key);
    return it != settings.end() ? *it : nlohmann::json();
  }
};

// Points the configuration at a loopback server for one test and restores it afterwards.
class ConfigScope {
 public:
  explicit ConfigScope(const std::string& base, bool allowHttp = true) {
    Config& conf = Config::getInstance();
    conf.reset();
    conf.URL_LIVE = base;
    conf.ALLOW_HTTP = allowHttp;
  }
  ~ConfigScope() { Config::getInstance().reset(); }
  Config& conf() const { return Config::getInstance(); }
};

// Short time-outs so that a silent server fails within a second or two.
inline fw::HttpClient::Options quickOptions(const Config& conf) {
  fw::HttpClient::Options options = Network::httpOptions(conf);
  options.connectTimeoutMs = 1000;
  options.lowSpeedTimeSec = 1;
  return options;
}

}  // namespace vedra::nettest
