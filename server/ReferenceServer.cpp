/*
 * Runs the HTTP or HTTPS server that takes the game's device reports and events, lists the
 * promoted apps and hands out update files. create checks the options, loads the values, opens the
 * store and registers the routes; then bind must come before serve, which needs the port that bind
 * leaves in port_. cpp-httplib passes connections to a ConnectionWorkers pool, whose threads run
 * the handlers. The POST handlers begin with parseRequest, while updateFile works from the path
 * alone. A refused request gets a protocol answer without an HTTP error status, whereas a failure
 * in storing or reading gives status 500.
 */
#include "ReferenceServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ApiProtocol.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"

namespace vedra::server {
namespace {

// Members of the device report and of an event, with their size limits.
constexpr size_t MAX_LANGUAGE = 35;
constexpr size_t MAX_DEVICE_STRING = 256;
constexpr size_t MAX_PUSH_ID = 4096;
constexpr size_t MAX_KIND = 64;
constexpr size_t MAX_EVENT = 4096;

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void answer(httplib::Response& res, const std::string& body) {
  res.set_content(body, "text/plain; charset=us-ascii");
}

// Leaves the HTTP status alone, because an error status would make the app send the same request
// again.
void refuse(const httplib::Request& req, httplib::Response& res, const std::string& why) {
  fw::Log::warn("vedra-server: " + req.path + " refused: " + why);
  answer(res, ApiProtocol::refuse(why));
}

// The protocol's request, or a refusal already written.
std::optional<ApiProtocol::Request> parseRequest(const httplib::Request& req,
                                                 httplib::Response& res) {
  // Compares at position 0 only, so a parameter after the type, such as `; charset=UTF-8`, is
  // accepted. Without this check a JSON body would be refused for a missing `userdata`, which
  // hides the real mistake.
  if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
    refuse(req, res, "the body is not form-encoded");
    return std::nullopt;
  }
  std::string why;
  std::optional<ApiProtocol::Request> request = ApiProtocol::parse(req.params, &why);
  if (!request) refuse(req, res, why);
  return request;
}

// The request's data as an object, or a refusal already written.
const nlohmann::json* dataObject(const ApiProtocol::Request& request, const httplib::Request& req,
                                 httplib::Response& res) {
  if (!request.data || !request.data->is_object()) {
    refuse(req, res, "data is missing or not a JSON object");
    return nullptr;
  }
  // Points into request, so the caller must keep the request alive while it reads the data.
  return &*request.data;
}

// Each open connection holds a worker until it closes or its read times out, idle and slow
// ones too; with a fixed pool a few dozen of them kept every other client waiting. This pool
// grows with the connections, up to a bound that keeps a flood from taking the machine.
class ConnectionWorkers : public httplib::TaskQueue {
 public:
  // least wins when most is smaller: 8 and 4 give a pool of up to 8 threads. If a thread cannot be
  // made the loop ends early, and enqueue tries again later.
  ConnectionWorkers(size_t least, size_t most) : most_(std::max(least, most)) {
    std::lock_guard lock(mutex_);
    while (threads_.size() < least && spawn()) {
    }
  }
  ~ConnectionWorkers() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(fn));
      // The new job is already counted here. With one idle worker, a first job gives 1 < 1 and
      // starts nothing; a second one queued before that worker wakes gives 1 < 2 and adds a
      // thread. Asking only whether idle_ is 0 would leave the second job waiting behind a
      // connection that may stay open for long.
      if (idle_ < jobs_.size() && threads_.size() < most_) spawn();
    }
    ready_.notify_one();
  }

  // Runs when cpp-httplib stops listening and once more from the destructor; joinable makes the
  // second round do nothing. Joining happens without mutex_, since the workers need it to finish.
  // Nothing may be enqueued meanwhile, because a new thread could move the contents of threads_
  // under the loop.
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  // Under mutex_. When no thread can be made the job waits for a busy worker.
  bool spawn() {
    try {
      threads_.emplace_back([this] { work(); });
      return true;
    } catch (const std::system_error& e) {
      fw::Log::warn(fw::str("vedra-server: no further worker (", e.what(), ")"));
      return false;
    }
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // idle_ changes only under mutex_: wait gives the lock up while sleeping and holds it again
      // on return, so enqueue compares a count that fits the queue.
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      // An empty queue here can only mean stopping_. Jobs still queued at shutdown are run first.
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      // The job runs unlocked; otherwise one connection would block enqueue and the other workers
      // until it closed.
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const size_t most_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

// A member that is absent, not a text, too long or holding control characters gives nullopt alike;
// an empty text is a value.
std::optional<std::string> text(const nlohmann::json& data, const char* key, size_t maxBytes) {
  auto it = data.find(key);
  if (it == data.end() || !ApiProtocol::isPlainText(*it, maxBytes)) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

bool ReferenceServer::isLoopback(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

std::unique_ptr<ReferenceServer> ReferenceServer::create(const Options& options,
                                                         std::string* error) {
  // Either file name asks for HTTPS, so that giving one alone is an error and not a silent step
  // down to plain HTTP. Both option checks come before anything is created on disk.
  const bool https = !options.certFile.empty() || !options.keyFile.empty();
  if (https && (options.certFile.empty() || options.keyFile.empty())) {
    *error = "HTTPS needs both --cert and --key";
    return nullptr;
  }
  if (!https && !isLoopback(options.bind)) {
    *error = "plain HTTP is for loopback development only; give --cert and --key to bind " +
             options.bind;
    return nullptr;
  }
  if (!fw::files::makeDirectories(options.dataDir, error)) return nullptr;
  std::vector<std::string> warnings;
  std::optional<GameValues> values =
      GameValues::load(fw::files::join(options.dataDir, GameValues::FILE_NAME), &warnings, error);
  if (!values) return nullptr;
  for (const std::string& warning : warnings) fw::Log::warn("vedra-server: game.json: " + warning);
  std::unique_ptr<ServerStore> store =
      ServerStore::open(fw::files::join(options.dataDir, ServerStore::FILE_NAME), error);
  if (!store) return nullptr;

  std::unique_ptr<httplib::Server> http;
  if (https) {
    auto ssl =
        std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
    // The SSLServer constructor does not throw on a bad certificate or key; is_valid tells, so the
    // start ends here with a message.
    if (!ssl->is_valid()) {
      *error =
          "the certificate or key cannot be used: " + options.certFile + ", " + options.keyFile;
      return nullptr;
    }
    http = std::move(ssl);
  } else {
    http = std::make_unique<httplib::Server>();
  }
  // The handlers that addRoutes registers capture `this`. They stay valid because the object lives
  // on the heap and only the pointer to it is handed out.
  std::unique_ptr<ReferenceServer> server(
      new ReferenceServer(options, std::move(*values), std::move(store), std::move(http)));
  server->addRoutes();
  return server;
}

ReferenceServer::ReferenceServer(const Options& options, GameValues values,
                                 std::unique_ptr<ServerStore> store,
                                 std::unique_ptr<httplib::Server> http)
    : options_(options),
      values_(std::move(values)),
      store_(std::move(store)),
      updates_(options.updatesDir.empty() ? fw::files::join(options.dataDir, "updates")
                                        : options.updatesDir),
      http_(std::move(http)) {}

ReferenceServer::~ReferenceServer() {
  stop();
}

void ReferenceServer::addRoutes() {
  httplib::Server& http = *http_;
  http.set_payload_max_length(options_.maxBodyBytes);
  // A client that stops in the middle of a request, or idles between requests, gives its
  // worker back after these.
  http.set_read_timeout(options_.readTimeoutSeconds, 0);
  http.set_write_timeout(options_.readTimeoutSeconds, 0);
  http.set_keep_alive_timeout(options_.readTimeoutSeconds);
  // An answer's last segment goes out at once instead of waiting for the client's delayed ACK.
  http.set_tcp_nodelay(true);
  const size_t most = options_.maxWorkers;
  http.new_task_queue = [most] { return new ConnectionWorkers(8, most); };
  // The app puts two slashes between its API base and the path; one is fine too.
  http.Post(R"(/+devices/saveInfo)",
            [this](const httplib::Request& req, httplib::Response& res) { saveInfo(req, res); });
  http.Post(R"(/+devices/saveEvent)",
            [this](const httplib::Request& req, httplib::Response& res) { saveEvent(req, res); });
  http.Post(
      R"(/+devices/fetchUnserespiele)",
      [this](const httplib::Request& req, httplib::Response& res) { fetchUnserespiele(req, res); });
  // The first group is one path segment, the second the rest with its slashes:
  // /updates/5/img/a.png gives "5" and "img/a.png".
  http.Get(R"(/+updates/([^/]+)/(.+))",
           [this](const httplib::Request& req, httplib::Response& res) { updateFile(req, res); });
  // The exception's text goes to the log, while the client gets a fixed one. A thrown value that
  // is not a std::exception is logged as "unknown".
  http.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        std::string what = "unknown";
        try {
          if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        fw::Log::error("vedra-server: " + req.path + " failed: " + what);
        res.status = 500;
        res.set_content("internal error\n", "text/plain");
      });
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content(std::to_string(res.status) + "\n", "text/plain");
  });
  http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    fw::Log::info(fw::str("vedra-server: ", req.method, " ", req.path, " ", res.status));
  });
}

int ReferenceServer::bind() {
  // Port 0 lets the system pick a free one. After a failure port_ is -1 on both paths, and serve
  // then returns false at once.
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.bind);
  } else {
    port_ = http_->bind_to_port(options_.bind, options_.port) ? options_.port : -1;
  }
  if (port_ > 0) widenBacklog(port_);
  return port_;
}

// cpp-httplib listens with a backlog of 5: a burst of connections overflows it, and the ones
// dropped wait for the kernel's retries (1 s, 3 s, 7 s, ...) however many workers are free.
// Linux takes a second listen() on the same socket as a new backlog; the socket is the one of
// ours that listens on the port.
void ReferenceServer::widenBacklog(int port) {
  // getsockopt fails on closed descriptors and on plain files; those are passed over like sockets
  // that do not listen.
  for (int fd = 0; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) {
      continue;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    // Ports are stored in network byte order: 8080 is 0x1F90, which a little-endian machine would
    // read as 0x901F, 36895, without ntohs. Another address family leaves bound at -1, which
    // matches no port.
    int bound = -1;
    if (address.ss_family == AF_INET) {
      bound = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    } else if (address.ss_family == AF_INET6) {
      bound = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    }
    if (bound == port && ::listen(fd, SOMAXCONN) != 0) {
      fw::Log::warn("vedra-server: the connection backlog stays at 5");
    }
  }
}

bool ReferenceServer::serve() {
  return port_ > 0 && http_->listen_after_bind();
}

void ReferenceServer::stop() {
  if (http_) http_->stop();
}

std::string ReferenceServer::baseUrl() const {
  // certFile alone decides, as create accepts both files or neither. A colon in the bind address
  // marks IPv6, which needs brackets to keep its colons apart from the one before the port. The
  // port is right only after bind.
  const bool https = !options_.certFile.empty();
  std::string host =
      options_.bind.find(':') != std::string::npos ? "[" + options_.bind + "]" : options_.bind;
  return fw::str(https ? "https://" : "http://", host, ":", port_, "/");
}

void ReferenceServer::saveInfo(const httplib::Request& req, httplib::Response& res) {
  std::optional<ApiProtocol::Request> request = parseRequest(req, res);
  if (!request) return;
  const nlohmann::json* data = dataObject(*request, req, res);
  if (!data) return;
  ServerStore::Device device;
  std::optional<std::string> appId = text(*data, "app_id", 64);
  std::optional<std::string> os = text(*data, "os", 16);
  std::optional<std::string> language = text(*data, "language", MAX_LANGUAGE);
  std::optional<std::string> deviceString = text(*data, "device_string", MAX_DEVICE_STRING);
  std::optional<std::string> pushId = text(*data, "push_id", MAX_PUSH_ID);
  // Every member must be present, though language, device_string and push_id may be empty texts.
  // The first one that fails ends the report before anything is stored.
  if (!appId || !ApiProtocol::isAppId(*appId)) return refuse(req, res, "data.app_id is not an id");
  if (!os || !ApiProtocol::isKnownOs(*os)) return refuse(req, res, "data.os is not known");
  if (!language) return refuse(req, res, "data.language is not a short text");
  if (!deviceString) return refuse(req, res, "data.device_string is not a short text");
  if (!pushId) return refuse(req, res, "data.push_id is not a text");
  device = {*appId, *os, *language, *deviceString, *pushId, request->user.lang};
  std::string why;
  if (!store_->saveDevice(device, nowMs(), &why)) {
    // Our fault, not the app's: an HTTP failure makes it try again in five minutes.
    fw::Log::error("vedra-server: device not stored: " + why);
    res.status = 500;
    return;
  }
  answer(res, ApiProtocol::accept(values_.deviceAnswer()));
}

void ReferenceServer::saveEvent(const httplib::Request& req, httplib::Response& res) {
  std::optional<ApiProtocol::Request> request = parseRequest(req, res);
  if (!request) return;
  const nlohmann::json* data = dataObject(*request, req, res);
  if (!data) return;
  std::optional<std::string> kind = text(*data, "kind", MAX_KIND);
  if (!kind || kind->empty() ||
      kind->find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos) {
    return refuse(req, res, "data.kind is not an event kind");
  }
  // Writes the whole object, kind included, in compact form, so spaces the app sent do not count
  // towards MAX_EVENT. dump does not throw on bad UTF-8 here, because the parser has already
  // refused it.
  std::string payload = data->dump();
  if (payload.size() > MAX_EVENT) return refuse(req, res, "the event is too large");
  // The installation id comes from `userdata` and may be absent, as it is before the app's first
  // device report.
  ServerStore::Event event{request->user.appId, *kind, payload, request->user.os,
                           request->user.lang};
  std::string why;
  if (!store_->saveEvent(event, nowMs(), &why)) {
    fw::Log::error("vedra-server: event not stored: " + why);
    res.status = 500;
    return;
  }
  answer(res, ApiProtocol::accept());
}

void ReferenceServer::fetchUnserespiele(const httplib::Request& req, httplib::Response& res) {
  if (!parseRequest(req, res)) return;
  answer(res, ApiProtocol::accept({{"unserespiele", values_.promotedApps()}}));
}

void ReferenceServer::updateFile(const httplib::Request& req, httplib::Response& res) {
  // matches[0] is the whole path, so the groups start at 1. A pair that resolves to no file is a
  // 404, while a file that resolves but cannot be read is logged and answered with 500.
  std::optional<std::string> file = updates_.resolve(req.matches[1], req.matches[2]);
  if (!file) {
    res.status = 404;
    return;
  }
  std::string why;
  std::optional<std::vector<uint8_t>> bytes = fw::files::readBytes(*file, &why);
  if (!bytes) {
    fw::Log::error("vedra-server: " + req.path + " unreadable: " + why);
    res.status = 500;
    return;
  }
  res.set_content(std::string(bytes->begin(), bytes->end()), UpdateFiles::contentType(*file));
}

}  // namespace vedra::server
