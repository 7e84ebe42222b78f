/*
 * Turns a channel and a request path into a real file on disk, and picks a content type from a
 * file's extension. The path is checked twice: each segment by its spelling before it is joined,
 * then the finished path by where it really lies once symbolic links are resolved.
 */
#include "UpdateFiles.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <system_error>

#include "framework/core/Files.h"

namespace vedra::server {
namespace {

namespace fs = std::filesystem;

bool isPlainName(const std::string& segment) {
  // One to 128 characters. The first may not be a dot, which rules out both ".." and hidden names.
  static const std::regex pattern("[A-Za-z0-9_][A-Za-z0-9_.@-]{0,127}");
  return std::regex_match(segment, pattern);
}

}  // namespace

std::optional<std::string> UpdateFiles::resolve(const std::string& channel,
                                                const std::string& path) const {
  // A channel may hold no dot at all, though later segments may, as in "app_update.json".
  if (!isPlainName(channel) || channel.find('.') != std::string::npos) return std::nullopt;
  fs::path file = fs::path(root_) / channel;
  std::stringstream segments(path);
  std::string segment;
  int depth = 0;
  while (std::getline(segments, segment, '/')) {
    if (segment.empty()) continue;
    // Empty segments do not count towards the limit of 16: "a//b.png" has depth 2.
    if (!isPlainName(segment) || ++depth > 16) return std::nullopt;
    file /= segment;
  }
  if (depth == 0) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  // A symbolic link may point anywhere; what is served must really lie below the channel.
  fs::path real = fs::canonical(file, ec);
  fs::path base = fs::canonical(fs::path(root_) / channel, ec);
  if (ec) return std::nullopt;
  // With base /d/updates/prod, a file resolving to /d/updates/prod/a/b.png gives "a/b.png" and
  // passes; one resolving to /d/other/x gives "../../other/x" and is refused.
  auto rel = real.lexically_relative(base);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return real.string();
}

std::string UpdateFiles::contentType(const std::string& path) {
  const std::string ext = fw::files::extension(path);
  if (ext == "json") return "application/json";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "mp3") return "audio/mpeg";
  if (ext == "ogg") return "audio/ogg";
  if (ext == "wav") return "audio/wav";
  if (ext == "xml" || ext == "fnt") return "application/xml";
  if (ext == "txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace vedra::server
