/*
 * Runs HTTP transfers on a worker thread and brings each outcome back to the UI thread. start()
 * records the callback, checks the URL and queues a job; the worker gives it to curl, and finish()
 * passes the result through done_ to a task on the EventLoop, where deliver() runs the callback. A
 * cancel erases the callback at once and drops the transfer when the worker gets to it. Jobs,
 * cancels and the stop flag cross between the threads under one mutex. The library must be found
 * and initialised before the worker is made.
 */
#include "framework/net/HttpClient.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/core/Log.h"
#include "framework/net/CurlLibrary.h"

namespace fw {
namespace {

const CurlLibrary& curl() {
  return curlLibrary();
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl().curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  bool valid = false;
  std::string scheme;     // lower case
  std::string printable;  // scheme://host[:port]/path: no user info, query or fragment
};

// Uses curl's own parser, so the scheme start() checks is the one the transfer will see. With
// flags 0 no scheme is guessed, and a port appears only if the URL names one. When parsing fails,
// valid stays false and the strings stay empty.
UrlParts parseUrl(const std::string& url) {
  UrlParts parts;
  CURLU* handle = curl().curl_url();
  if (!handle) return parts;
  if (curl().curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    if (curl().curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl().curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      parts.valid = true;
      parts.scheme = scheme;
      parts.printable = parts.scheme + "://" + host;
      if (curl().curl_url_get(handle, CURLUPART_PORT, &port, 0) == CURLUE_OK) {
        parts.printable += std::string(":") + port;
      }
      if (curl().curl_url_get(handle, CURLUPART_PATH, &path, 0) == CURLUE_OK)
        parts.printable += path;
    }
    curl().curl_free(scheme);
    curl().curl_free(host);
    curl().curl_free(port);
    curl().curl_free(path);
  }
  curl().curl_url_cleanup(handle);
  return parts;
}

// The codes listed here reach the caller as HttpError::Security; one left out, such as that of a
// refused connection, counts as Io.
bool isTlsFailure(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Owns the multi handle and every easy handle; nothing here is touched by the UI thread except
// the command queue under its mutex.
class HttpClient::Worker {
 public:
  struct Job {
    RequestId id = 0;
    std::string url;
    std::string postBody;
    bool isPost = false;
    size_t maxBytes = 0;  // 0: the client's cap
  };
  using Done = std::function<void(RequestId, HttpResult)>;  // runs on the worker thread

  Worker(const Options& options, Done done) : options_(options), done_(std::move(done)) {
    multi_ = curl().curl_multi_init();
    thread_ = std::thread([this] { run(); });
  }

  // The join comes before the cleanup because run() still detaches its transfers from multi_ on
  // the way out. Jobs not yet begun are discarded without a call to done_.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake();
    thread_.join();
    curl().curl_multi_cleanup(multi_);
  }

  void submit(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake();
  }

  void cancel(RequestId id) {
    {
      std::lock_guard lock(mutex_);
      cancels_.push_back(id);
    }
    wake();
  }

 private:
  // Lives on the heap because curl keeps raw pointers to it and its buffers, which a move would
  // break. It must leave multi_ before it is destroyed.
  struct Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string postBody;  // curl reads it in place while sending
    std::vector<uint8_t> body;
    size_t cap = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
      if (easy) curl().curl_easy_cleanup(easy);
      curl().curl_slist_free_all(headers);
    }
  };

  // The worker sleeps in one of two places: on cv_ when it has no transfers, in curl_multi_poll
  // when it has some. Both are woken, as the caller can't tell which it is. A wakeup sent just
  // before the poll isn't lost; it makes that poll return at once.
  void wake() {
    cv_.notify_all();
    if (multi_) curl().curl_multi_wakeup(multi_);
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // The body never exceeds the cap, so the subtraction below can't wrap, whereas adding to the
    // size might. With a cap of 100 and 90 bytes held, 10 more pass and 11 are refused.
    size_t bytes = size * count;
    // The cap is checked here because curl cannot stop a body of unknown length by itself.
    if (bytes > transfer->cap - transfer->body.size()) {
      transfer->tooLarge = true;
      return 0;  // any count other than `bytes` aborts the transfer
    }
    transfer->body.insert(transfer->body.end(), data, data + bytes);
    return bytes;
  }

  void run() {
    for (;;) {
      std::vector<Job> jobs;
      std::vector<RequestId> cancels;
      {
        std::unique_lock lock(mutex_);
        // Idle: sleep on the condition variable instead of polling curl, so no timer wakes us.
        cv_.wait(lock, [&] {
          return stop_ || !jobs_.empty() || !cancels_.empty() || !transfers_.empty();
        });
        if (stop_) break;
        jobs.swap(jobs_);
        cancels.swap(cancels_);
      }
      // Jobs go before cancels: a request submitted and cancelled in the same round must be in
      // transfers_ for drop() to find it, or it would run to its end.
      for (auto& job : jobs) begin(std::move(job));
      for (RequestId id : cancels) drop(id);
      if (transfers_.empty()) continue;

      int running = 0;
      curl().curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* msg = curl().curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        curl().curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &transfer);
        // The result is passed by value, since msg is no longer valid once finish() removes the
        // handle.
        finish(transfer, msg->data.result);
      }
      if (!transfers_.empty()) curl().curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, transfer] : transfers_) curl().curl_multi_remove_handle(multi_, transfer->easy);
    transfers_.clear();
  }

  void begin(Job job) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = job.id;
    // A request's own cap stands for it alone: content files are larger than any answer.
    transfer->cap = job.maxBytes > 0 ? job.maxBytes : options_.maxBodyBytes;
    // Moved to its final place before curl gets a pointer to it, as CURLOPT_POSTFIELDS makes no
    // copy.
    transfer->postBody = std::move(job.postBody);
    transfer->easy = curl().curl_easy_init();
    CURL* easy = transfer->easy;
    if (!easy) {
      done_(job.id, HttpResult{0, HttpError::Io, "cannot create a transfer", {}});
      return;
    }
    curl().curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
    curl().curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl().curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::onBody);
    curl().curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Closing the game must not wait for a name lookup that hangs (an unreachable resolver
    // takes ten seconds to give up): its thread is left to end by itself.
    curl().curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl().curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                            static_cast<long>(options_.connectTimeoutMs));
    curl().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options_.lowSpeedLimit);
    curl().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options_.lowSpeedTimeSec);
    // Ends a transfer early when the announced length is over the cap; onBody() catches the bodies
    // that announce none.
    curl().curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                            static_cast<curl_off_t>(transfer->cap));
    curl().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR,
                            options_.allowPlainHttp ? "http,https" : "https");
    // Even with plain http allowed for the first request, a redirect must lead to https.
    curl().curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl().curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl().curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl().curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty())
      curl().curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.c_str());
    curl().curl_easy_setopt(easy, CURLOPT_USERAGENT, options_.userAgent.c_str());
    curl().curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (job.isPost) {
      // No "Expect: 100-continue": servers that ignore it would cost us a second per request.
      transfer->headers = curl().curl_slist_append(nullptr, "Expect:");
      curl().curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
      curl().curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl().curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->postBody.c_str());
      // With the size given, a body may hold zero bytes; otherwise curl would measure it with
      // strlen.
      curl().curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(transfer->postBody.size()));
    }
    CURLMcode added = curl().curl_multi_add_handle(multi_, easy);
    if (added != CURLM_OK) {
      done_(job.id, HttpResult{0, HttpError::Io, curl().curl_multi_strerror(added), {}});
      return;
    }
    // Entered only once multi_ has accepted the handle, so each entry is one that drop() and run()
    // may remove from it.
    transfers_.emplace(job.id, std::move(transfer));
  }

  // An unknown id is normal: the transfer may have finished before the cancel was read. done_
  // isn't called, as the callback is already gone.
  void drop(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl().curl_multi_remove_handle(multi_, it->second->easy);
    transfers_.erase(it);
  }

  // Status and error are separate: a 404 is Io with its body kept, while a transfer cut off midway
  // may carry status 200, an error and no body. So ok() decides, not the status.
  void finish(Transfer* transfer, CURLcode code) {
    HttpResult result;
    long status = 0;
    curl().curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    if (code == CURLE_OK) {
      result.body = std::move(transfer->body);
      if (status >= 400) {
        result.error = HttpError::Io;
        result.message = str("HTTP status ", status);
      }
    } else {
      result.error = classify(transfer, code);
      result.message = curl().curl_easy_strerror(code);
      if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.message = str("body larger than ", transfer->cap, " bytes");
      } else if (transfer->errorBuffer[0]) {
        result.message += std::string(": ") + transfer->errorBuffer;
      }
    }
    // Copied out first, because the erase destroys the transfer.
    RequestId id = transfer->id;
    curl().curl_multi_remove_handle(multi_, transfer->easy);
    transfers_.erase(id);
    done_(id, std::move(result));
  }

  // Size is tested first: a refusal in onBody() comes back from curl as a plain write error, which
  // would otherwise count as Io.
  HttpError classify(Transfer* transfer, CURLcode code) const {
    if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) return HttpError::TooLarge;
    if (isTlsFailure(code)) return HttpError::Security;
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
      // Either a redirect to a scheme we refuse (security) or a server speaking garbage.
      long redirects = 0;
      curl().curl_easy_getinfo(transfer->easy, CURLINFO_REDIRECT_COUNT, &redirects);
      if (redirects > 0) return HttpError::Security;
    }
    return HttpError::Io;
  }

  const Options options_;
  const Done done_;
  CURLM* multi_ = nullptr;
  std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers_;  // worker thread only

  // Guards jobs_, cancels_ and stop_.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Job> jobs_;
  std::vector<RequestId> cancels_;
  bool stop_ = false;
  std::thread thread_;  // last: starts when everything above exists
};

HttpClient::HttpClient(EventLoop& loop) : HttpClient(loop, Options{}) {}

HttpClient::HttpClient(EventLoop& loop, Options options)
    : loop_(loop), options_(std::move(options)) {
  if (!curl().error.empty()) {
    // Without the library the game plays on offline: every request fails with this reason.
    Log::warn(str("http: ", curl().error));
    return;
  }
  initCurlOnce();
  std::weak_ptr<char> alive = lifetime_.token();
  // This lambda runs on the worker thread and only posts. Expiry is tested inside the posted task,
  // because the client is destroyed on that same UI thread and so can't vanish between the test
  // and deliver().
  worker_ = std::make_unique<Worker>(options_, [this, alive](RequestId id, HttpResult result) {
    loop_.post([this, alive, id, result = std::move(result)]() mutable {
      if (alive.expired()) return;
      deliver(id, std::move(result));
    });
  });
}

HttpClient::~HttpClient() {
  worker_.reset();
}

// The field "a b" with value "1&2" becomes a%20b=1%262. A space turns into %20, not a plus sign,
// and an = or & in the data can't be taken for a separator.
std::string HttpClient::formEncode(const FormFields& fields) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    for (const std::string* part : {&name, &value}) {
      // Unsigned, so that byte 0xC3 splits into 12 and 3; a negative char would index hex out of
      // range.
      for (unsigned char c : *part) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
          out += static_cast<char>(c);
        } else {
          out += '%';
          out += hex[c >> 4];
          out += hex[c & 15];
        }
      }
      if (part == &name) out += '=';
    }
  }
  return out;
}

HttpClient::RequestId HttpClient::postForm(const std::string& url, const FormFields& fields,
                                           Callback callback) {
  return start(url, formEncode(fields), true, std::move(callback));
}

HttpClient::RequestId HttpClient::getBytes(const std::string& url, Callback callback,
                                           size_t maxBytes) {
  return start(url, {}, false, std::move(callback), maxBytes);
}

HttpClient::RequestId HttpClient::start(const std::string& url, std::string postBody, bool isPost,
                                        Callback callback, size_t maxBytes) {
  RequestId id = nextId_++;
  UrlParts parts = worker_ ? parseUrl(url) : UrlParts{};
  std::string what = str(isPost ? "POST " : "GET ", parts.valid ? parts.printable : "(bad url)");
  callbacks_.emplace(id, Pending{std::move(callback), what});

  // Refused before any byte is sent; the outcome still arrives later, like every other one.
  HttpResult refused;
  // Tested first: without a worker the URL was not parsed, and the reason given would be a
  // malformed URL instead of the library's error.
  if (!worker_) {
    refused = HttpResult{0, HttpError::Io, curl().error, {}};
  } else if (!parts.valid) {
    refused = HttpResult{0, HttpError::Io, "malformed URL", {}};
  } else if (parts.scheme != "https" && !(parts.scheme == "http" && options_.allowPlainHttp)) {
    refused = HttpResult{0, HttpError::Security, str("scheme ", parts.scheme, " not allowed"), {}};
  }
  if (!refused.ok()) {
    std::weak_ptr<char> alive = lifetime_.token();
    // Posted rather than called, so the caller has the id before its callback runs.
    loop_.post([this, alive, id, refused]() {
      if (!alive.expired()) deliver(id, refused);
    });
    return id;
  }
  worker_->submit(Worker::Job{id, url, std::move(postBody), isPost, maxBytes});
  return id;
}

bool HttpClient::cancel(RequestId id) {
  // Erasing the entry is what silences the callback, even if the outcome is already posted;
  // telling the worker only saves the rest of the transfer.
  if (callbacks_.erase(id) == 0) return false;
  if (worker_) worker_->cancel(id);
  return true;
}

void HttpClient::deliver(RequestId id, HttpResult result) {
  auto it = callbacks_.find(id);
  if (it == callbacks_.end()) return;  // cancelled
  // Taken out of the map before the call, so the callback can start or cancel requests without
  // disturbing its own entry, and inFlight() no longer counts it.
  Pending pending = std::move(it->second);
  callbacks_.erase(it);
  if (!result.ok()) {
    Log::warn(
        str("http: ", pending.what, " failed (", toString(result.error), "): ", result.message));
  }
  if (pending.callback) pending.callback(std::move(result));
}

}  // namespace fw
