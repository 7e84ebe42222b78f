#pragma once
// One diagnostics sink for the whole process. Thread-safe; keeps nothing.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace fw {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void write(LogLevel level, std::string_view line);
  static void debug(std::string_view line) { write(LogLevel::Debug, line); }
  static void info(std::string_view line) { write(LogLevel::Info, line); }
  static void warn(std::string_view line) { write(LogLevel::Warning, line); }
  static void error(std::string_view line) { write(LogLevel::Error, line); }

  // Replaces the sink (stderr by default); an empty sink restores the default.
  static void setSink(Sink sink);
  // Lines below this level are dropped (Info by default; VEDRA_LOG=debug lowers it).
  static void setMinLevel(LogLevel level);
};

// Joins any streamable values into one string: str("x=", x, " y=", y).
template <typename... Args>
std::string str(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}

}  // namespace fw
