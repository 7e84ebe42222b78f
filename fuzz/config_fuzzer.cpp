// libFuzzer target for the configuration file (--config): any bytes are read as its JSON
// object of overrides, on a copy of the defaults. A refused file must leave a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Config.h"
#include "framework/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Refusals are logged by design; a fuzzing run would drown in them.
  static const bool quiet = (fw::Log::setSink([](fw::LogLevel, std::string_view) {}), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  vedra::Config config = vedra::Config::getInstance();
  std::string error;
  if (!config.applyOverrides(text, &error) && error.empty()) std::abort();
  (void)config.os();
  (void)config.admobAppId();
  return 0;
}
