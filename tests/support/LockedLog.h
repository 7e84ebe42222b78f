#pragma once
// Collects the log lines of a test, also those written on worker threads, while it lives.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Log.h"

namespace vedra::testsupport {

struct LockedLog {
  std::mutex mutex;
  std::vector<std::string> lines;
  LockedLog() {
    fw::Log::setSink([this](fw::LogLevel, std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    });
  }
  ~LockedLog() { fw::Log::setSink({}); }
  bool mentions(const std::string& text) {
    std::lock_guard lock(mutex);
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace vedra::testsupport
