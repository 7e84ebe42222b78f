/*
 * Runs the HTTP client against real servers on the loopback address, plain and TLS, and checks the
 * bytes, error kinds and timing that come back. A RunningServer installs the shared Endpoints and
 * listens on its own thread, while the test thread sends a request and drives the EventLoop
 * through await until the callback has delivered its result. Endpoints is shared between these
 * threads, so its state sits behind a mutex. Requests parked in /hang must be released before a
 * server is stopped, which the server's destructor takes care of.
 */
#include "framework/net/HttpClient.h"
#include "tests/support/SelfSignedCertificate.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using fw::EventLoop;
using fw::HttpClient;
using fw::HttpError;
using fw::HttpResult;

namespace {

// Mixes two-byte characters with the ones that have a meaning in a form body (&, %, =, space), so
// a missed escape changes the decoded text.
const std::string kUtf8 = "Grüße, Straße & 100% \"ß\"=ok?";

// Every byte value 40 times, 40 * 256 = 10240 bytes: zeros and line ends are included, and the
// size stays below the 32 KiB cap of loopbackOptions.
std::string allBytes() {
  std::string bytes;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  }
  return bytes;
}

// The endpoints every test server offers. /hang accepts the request and never answers until the
// test is over.
class Endpoints {
 public:
  void install(httplib::Server& server) {
    server.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on the server's threads while the test reads these fields through form(), so
      // both sides take the mutex.
      std::lock_guard lock(mutex_);
      formBody = req.body;
      formContentType = req.get_header_value("Content-Type");
      formText = req.get_param_value("text");
      res.set_content("answer: " + kUtf8, "text/plain; charset=utf-8");
    });
    server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(allBytes(), "application/octet-stream");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such file", "text/plain");
    });
    server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Waiting gives up the mutex, so /form can still be served meanwhile. The predicate also
      // covers a release that came before the wait: release_ stays true and later requests pass at
      // once.
      released_.wait(lock, [&] { return release_; });
      res.set_content("late", "text/plain");
    });
    // A body of unknown length (chunked) and one announced by Content-Length, both over 4 KiB.
    server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      // The offset is the number of bytes sent before the call, and the block goes out before the
      // check. The first offset above 65536 is 66560, so the full body is 66 blocks or 66 KiB,
      // about twice the client's cap.
      res.set_chunked_content_provider("application/octet-stream",
                                       [](size_t offset, httplib::DataSink& sink) {
                                         std::string block(1024, 'x');
                                         sink.write(block.data(), block.size());
                                         if (offset > 64 * 1024) sink.done();
                                         return true;
                                       });
    });
    server.Get("/big-sized", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(64 * 1024, 'y'), "application/octet-stream");
    });
    server.Get("/to-self", [](const httplib::Request& req, httplib::Response& res) {
      // The target is relative, so it keeps the scheme of the request: refused on the plain
      // server, followed on the TLS one.
      res.set_redirect("/bytes");
      (void)req;
    });
    // Redirects to itself without end, so the client's redirect limit has to stop it.
    server.Get("/loop",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  }

  void releaseHangingRequests() {
    {
      // Setting the flag under the mutex keeps a handler from missing the wake-up between testing
      // the predicate and going to sleep.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

  // Returns copies taken under one lock, so body, content type and text belong to the same
  // request. The two pointers may be null.
  std::string form(std::string* contentType = nullptr, std::string* text = nullptr) {
    std::lock_guard lock(mutex_);
    if (contentType) *contentType = formContentType;
    if (text) *text = formText;
    return formBody;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::string formBody, formContentType, formText;
};

// A running server on 127.0.0.1 at a free port, stopped when the test ends.
template <typename Server>
class RunningServer {
 public:
  // Arguments go on to the server's constructor: none for the plain server, certificate and key
  // for the TLS one.
  template <typename... Args>
  explicit RunningServer(Args&&... args) : server(std::forward<Args>(args)...) {
    endpoints.install(server);
    // Binding happens before the thread starts, so the port is known by the time the constructor
    // returns. listen_after_bind then blocks its thread until stop().
    port = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    // stop() does nothing before the loop runs: a test that ends at once would hang in join.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The order matters: a handler still waiting in /hang would keep the listening thread from
  // finishing, and join would never return.
  ~RunningServer() {
    endpoints.releaseHangingRequests();
    server.stop();
    thread_.join();
  }
  std::string url(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port) + path;
  }

  Server server;
  // The installed handlers keep a pointer to this member, so it has to stay in place until the
  // thread is joined.
  Endpoints endpoints;
  int port = 0;

 private:
  std::thread thread_;
};

// Limits small enough for quick tests: a stalled transfer fails after about a second, and the 32
// KiB cap lies between /bytes (10 KiB) and the two big bodies (64 KiB and more).
HttpClient::Options loopbackOptions() {
  HttpClient::Options options;
  options.allowPlainHttp = true;
  options.connectTimeoutMs = 2000;
  options.lowSpeedTimeSec = 1;
  options.maxBodyBytes = 32 * 1024;
  return options;
}

// Sends one request and runs the loop until its outcome arrives.
template <typename Send>
HttpResult await(EventLoop& loop, Send send) {
  // Stays empty until the callback runs, which is also the condition that ends the loop.
  std::optional<HttpResult> result;
  send([&](HttpResult r) { result = std::move(r); });
  EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, 15000));
  // After 15 s without an outcome the test goes on with status -1, which no real response carries,
  // instead of reading an empty optional.
  return result.value_or(HttpResult{-1, HttpError::Io, "no outcome", {}});
}

// The zeroed address asks for port 0, so the system picks a free one and getsockname reads back
// which. Closing the socket then makes connections to it fail.
int refusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);  // nobody listens there now
  return ntohs(addr.sin_port);
}

// Answers every connection with bytes that are not HTTP at all.
class GarbageServer {
 public:
  GarbageServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The socket listens before the constructor returns, so a client that connects before the
    // thread reaches accept is queued.
    listen(fd_, 4);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      // The thread serves a single connection and then ends, so one object is good for one
      // request.
      int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      // The request is read first because closing a socket with unread input can reset the
      // connection and lose the answer.
      char request[1024];
      (void)!read(client, request, sizeof request);
      // The size less one leaves out the literal's terminating zero.
      const char garbage[] = "\x16\x03garbage\xff\r\n\r\nmore";
      (void)!write(client, garbage, sizeof garbage - 1);
      close(client);
    });
  }
  // shutdown wakes an accept that is still waiting, which then returns a negative value and ends
  // the thread. The descriptor is closed after the join, so the thread never uses a closed one.
  ~GarbageServer() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  int port = 0;

 private:
  int fd_ = -1;
  std::thread thread_;
};

// Clients are locals of the tests, so they are gone before the server and the loop, which are
// destroyed in that order.
class HttpClientTest : public ::testing::Test {
 protected:
  EventLoop loop;
  RunningServer<httplib::Server> http;
};

TEST_F(HttpClientTest, PostSendsUtf8FieldsFormEncodedAndReturnsTheTextAnswer) {
  HttpClient client(loop, loopbackOptions());
  HttpResult result = await(loop, [&](auto cb) {
    // The second field holds +, / and =, as base64 text does. An unescaped + would be decoded as a
    // space.
    client.postForm(http.url("/form"), {{"text", kUtf8}, {"data", "a+b/c="}}, cb);
  });
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.text(), "answer: " + kUtf8);

  std::string contentType, text;
  std::string body = http.endpoints.form(&contentType, &text);
  // Two-byte characters become two escapes (ü is C3 BC), a space becomes %20 rather than +, and
  // the fields keep the order given.
  EXPECT_EQ(body,
            "text=Gr%C3%BC%C3%9Fe%2C%20Stra%C3%9Fe%20%26%20100%25%20%22%C3%9F%22%3Dok%3F"
            "&data=a%2Bb%2Fc%3D");
  EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(text, kUtf8);  // the server decodes it back to the same UTF-8
}

TEST_F(HttpClientTest, GetReturnsTheExactBytes) {
  HttpClient client(loop, loopbackOptions());
  std::string expected = allBytes();
  HttpResult result = await(loop, [&](auto cb) { client.getBytes(http.url("/bytes"), cb); });
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, std::vector<uint8_t>(expected.begin(), expected.end()));
  // A request no longer counts as in flight once its callback has run.
  EXPECT_EQ(client.inFlight(), 0u);
}

// The game's one client caps server answers at 1 MB, and content files fetched through it with
// their own larger cap were cut off at 1 MB all the same.
TEST_F(HttpClientTest, ARequestsOwnCapReplacesTheClientsInBothDirections) {
  HttpClient client(loop, loopbackOptions());  // 32 KiB; /big-sized is 64 KiB
  const std::string big = http.url("/big-sized");
  // 128 KiB for this request lets the 64 KiB body through, although the client's own cap is 32
  // KiB.
  HttpResult larger = await(loop, [&](auto cb) { client.getBytes(big, cb, 128 * 1024); });
  ASSERT_TRUE(larger.ok()) << larger.message;
  EXPECT_EQ(larger.body.size(), 64u * 1024);
  // The other way round: 16 bytes allowed against the 10240 of /bytes, which the client's cap
  // would accept.
  HttpResult smaller = await(loop, [&](auto cb) { client.getBytes(http.url("/bytes"), cb, 16); });
  EXPECT_EQ(smaller.error, HttpError::TooLarge);
  // Without a cap of its own the request falls back to 32 KiB, so the earlier caps did not stick
  // to the client.
  HttpResult standing = await(loop, [&](auto cb) { client.getBytes(big, cb); });
  EXPECT_EQ(standing.error, HttpError::TooLarge);
}

// The status tells how far a request came: 0 when no valid response arrived, otherwise the code
// received before the failure. An oversized body therefore reports 200 and a refused redirect 302.
TEST_F(HttpClientTest, FailuresEndAsTheirKindOfError) {
  HttpClient client(loop, loopbackOptions());
  HttpClient strict(loop);  // default options: https only
  GarbageServer garbage;
  struct Case {
    const char* name;
    HttpClient& client;
    std::string url;
    HttpError error;
    int status;
  } cases[] = {
      {"refused port", client, "http://127.0.0.1:" + std::to_string(refusedPort()) + "/x",
       HttpError::Io, 0},
      {"HTTP 404", client, http.url("/missing"), HttpError::Io, 404},
      {"chunked body over the cap", client, http.url("/big-chunked"), HttpError::TooLarge, 200},
      {"sized body over the cap", client, http.url("/big-sized"), HttpError::TooLarge, 200},
      {"redirect to plain http", client, http.url("/to-self"), HttpError::Security, 302},
      {"plain http not allowed", strict, http.url("/bytes"), HttpError::Security, 0},
      {"garbage answer", client, "http://127.0.0.1:" + std::to_string(garbage.port) + "/",
       HttpError::Io, 0},
      {"no scheme", client, "127.0.0.1/bytes", HttpError::Io, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResult result = await(loop, [&](auto cb) { c.client.getBytes(c.url, cb); });
    EXPECT_EQ(result.error, c.error) << result.message;
    EXPECT_EQ(result.status, c.status);
    // Each failure must also carry a text for the log, whatever its kind.
    EXPECT_FALSE(result.message.empty());
  }
}

TEST_F(HttpClientTest, AServerThatNeverAnswersEndsInTheLowSpeedTimeOut) {
  HttpClient client(loop, loopbackOptions());  // 1 s below 1 byte/s
  auto began = std::chrono::steady_clock::now();
  HttpResult result = await(loop, [&](auto cb) { client.getBytes(http.url("/hang"), cb); });
  auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(result.error, HttpError::Io);
  EXPECT_NE(result.message.find("slow"), std::string::npos) << result.message;
  // The lower bound shows that the time-out ended the request and not an immediate failure. It
  // sits a little under 1 s to allow for timer rounding.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(HttpClientTest, ACancelledRequestNeverCallsBackAndOthersGoOn) {
  HttpClient client(loop, loopbackOptions());
  bool cancelledRan = false;
  auto id = client.getBytes(http.url("/hang"), [&](HttpResult) { cancelledRan = true; });
  EXPECT_TRUE(client.cancel(id));
  // The first cancel removed the request, so the same id is unknown the second time.
  EXPECT_FALSE(client.cancel(id));
  HttpResult other = await(loop, [&](auto cb) { client.getBytes(http.url("/bytes"), cb); });
  EXPECT_TRUE(other.ok());
  // Also cancelled after its outcome was already posted: it must still stay silent.
  bool lateRan = false;
  auto late = client.getBytes(http.url("/bytes"), [&](HttpResult) { lateRan = true; });
  // The loop does not run during this sleep, so the answer can arrive but its callback cannot be
  // called before the cancel.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  client.cancel(late);
  http.endpoints.releaseHangingRequests();
  // The condition is never true, so the loop runs for the full 300 ms and gives a stray callback
  // time to show itself.
  loop.runUntil([] { return false; }, 300);
  EXPECT_FALSE(cancelledRan);
  EXPECT_FALSE(lateRan);
  EXPECT_EQ(client.inFlight(), 0u);
}

// Covers three stages at once: a request waiting for its server, one that has probably finished,
// and one that failed before it was sent.
TEST_F(HttpClientTest, DestroyingTheClientWithRequestsInFlightCallsNothingBack) {
  int callbacks = 0;
  {
    HttpClient client(loop, loopbackOptions());
    client.getBytes(http.url("/hang"), [&](HttpResult) { ++callbacks; });
    client.getBytes(http.url("/bytes"), [&](HttpResult) { ++callbacks; });
    client.postForm("nonsense", {}, [&](HttpResult) { ++callbacks; });  // already posted
    // Time for /bytes to finish while the loop stands still, so its outcome is pending when the
    // client is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  http.endpoints.releaseHangingRequests();
  // The loop outlives the client, so outcomes still queued in it would run here.
  loop.runUntil([] { return false; }, 300);
  EXPECT_EQ(callbacks, 0);
}

// A self-signed certificate for 127.0.0.1, made fresh for the test, and its PEM file.
struct SelfSigned : vedra::testsupport::SelfSignedCertificate {
  // The process id keeps test processes running side by side from overwriting each other's file.
  std::string pemPath = (std::filesystem::temp_directory_path() /
                         ("vedra-http-test-" + std::to_string(getpid()) + ".pem"))
                            .string();
  SelfSigned() { writeCertificate(pemPath); }
  ~SelfSigned() { std::remove(pemPath.c_str()); }
};

TEST_F(HttpClientTest, HttpsVerifiesTheCertificateAndTrustsAGivenCaFile) {
  // Declared before the server, so the certificate and key outlive it.
  SelfSigned tls;
  RunningServer<httplib::SSLServer> https(tls.cert, tls.key);

  // Default options know nothing of the self-signed certificate, so the connection must fail as a
  // security error and hand over no body.
  HttpClient untrusting(loop);
  HttpResult refused =
      await(loop, [&](auto cb) { untrusting.getBytes(https.url("/bytes", "https"), cb); });
  EXPECT_EQ(refused.error, HttpError::Security) << refused.message;
  EXPECT_TRUE(refused.body.empty());

  HttpClient::Options options;
  options.caFile = tls.pemPath;
  // /to-self needs one redirect and stays within the limit; /loop exceeds it.
  options.maxRedirects = 3;
  HttpClient trusting(loop, options);
  std::string expected = allBytes();
  HttpResult fetched =
      await(loop, [&](auto cb) { trusting.getBytes(https.url("/to-self", "https"), cb); });
  ASSERT_TRUE(fetched.ok()) << fetched.message;
  EXPECT_EQ(fetched.body, std::vector<uint8_t>(expected.begin(), expected.end()));

  HttpResult looping =
      await(loop, [&](auto cb) { trusting.getBytes(https.url("/loop", "https"), cb); });
  // Too many redirects count as an Io error, unlike a redirect to plain http, which is a Security
  // error.
  EXPECT_EQ(looping.error, HttpError::Io) << looping.message;
}

}  // namespace
