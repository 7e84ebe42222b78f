#pragma once
// The static files of content updates: DATA/updates/<channel>/..., fetched by the app below the
// API base ("//updates/prod/app_update.json" and the patch files beside it). Only plain names
// are served: no "..", no hidden names, nothing that resolves outside the channel's folder.
#include <optional>
#include <string>

namespace vedra::server {

class UpdateFiles {
 public:
  explicit UpdateFiles(std::string updatesDir) : root_(std::move(updatesDir)) {}

  // The file for a channel and a path below it (empty segments, from doubled slashes, are
  // skipped); nullopt when the request names nothing servable.
  std::optional<std::string> resolve(const std::string& channel, const std::string& path) const;
  static std::string contentType(const std::string& path);

 private:
  std::string root_;
};

}  // namespace vedra::server
