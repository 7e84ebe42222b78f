#pragma once
// The outcome of one HTTP request, as the HttpClient hands it to its callback on the UI thread.
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

enum class HttpError {
  None,
  Io,        // no connection, refused, time-out, broken transfer, garbage, or an HTTP status >= 400
  Security,  // TLS or certificate failure, or a scheme or redirect the client does not allow
  TooLarge,  // the body grew past the client's size cap
};

inline const char* toString(HttpError error) {
  switch (error) {
    case HttpError::None:
      return "none";
    case HttpError::Io:
      return "i/o error";
    case HttpError::Security:
      return "security error";
    case HttpError::TooLarge:
      return "too large";
  }
  return "?";
}

struct HttpResult {
  int status = 0;  // HTTP status of the last answer; 0 when no answer came
  HttpError error = HttpError::None;
  std::string message;        // what went wrong, for the log; empty on success
  std::vector<uint8_t> body;  // exactly the bytes received (decompressed), kept on HTTP errors too

  bool ok() const { return error == HttpError::None; }
  std::string text() const { return std::string(body.begin(), body.end()); }
};

}  // namespace fw
