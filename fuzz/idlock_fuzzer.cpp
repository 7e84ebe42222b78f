// libFuzzer target for reading `ids.lock`: any bytes are read as the lock file. What is read
// must be written out again and read back as the same lock, so a build never renumbers rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "IdLock.h"
#include "framework/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vedra::story;
  // Refusals are logged by design; a fuzzing run would drown in them.
  static const bool quiet = (fw::Log::setSink([](fw::LogLevel, std::string_view) {}), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Diagnostics diagnostics;
  IdLock lock;
  if (!lock.parse("ids.lock", text, diagnostics)) return 0;
  const std::string written = lock.serialize();
  Diagnostics again;
  IdLock reread;
  if (!reread.parse("ids.lock", written, again)) std::abort();
  if (reread.serialize() != written) std::abort();
  return 0;
}
