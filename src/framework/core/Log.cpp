/*
 * Filters each line by level and hands it to the sink, or to stderr when none is set. One mutex
 * guards both settings and stays locked while the sink runs, so a sink must not call Log itself.
 */
#include "framework/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fw {
namespace {

// Function-local statics are built on first use, so logging works even from another file's static
// initialisers.
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

Log::Sink& currentSink() {
  static Log::Sink sink;
  return sink;
}

// The environment is read once, on first use; setMinLevel overrides it afterwards.
LogLevel& minLevel() {
  static LogLevel level = [] {
    const char* env = std::getenv("VEDRA_LOG");
    return env && std::strcmp(env, "debug") == 0 ? LogLevel::Debug : LogLevel::Info;
  }();
  return level;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void Log::write(LogLevel level, std::string_view line) {
  std::lock_guard lock(logMutex());
  if (level < minLevel()) return;
  if (currentSink()) {
    currentSink()(level, line);
    return;
  }
  std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(line.size()), line.data());
}

void Log::setSink(Sink sink) {
  std::lock_guard lock(logMutex());
  currentSink() = std::move(sink);
}

void Log::setMinLevel(LogLevel level) {
  std::lock_guard lock(logMutex());
  minLevel() = level;
}

}  // namespace fw
