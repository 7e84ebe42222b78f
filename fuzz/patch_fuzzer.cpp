// libFuzzer target for content-update patch files: whatever bytes arrive, reading them must end
// in a patch the pipeline can run or a refusal with a message, never in a crash, a hang or
// undefined behaviour. A patch that is accepted has a real version, statements that are texts
// and checksums that are digests.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utils/UpdateFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vedra::update;
  std::string error;
  auto patch = parsePatchFile(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!patch) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!std::isfinite(patch->app_version)) std::abort();
  for (const PatchFileEntry& file : patch->files) {
    if (!file.sha256.empty() && file.sha256.size() != 64) std::abort();
    (void)isRelativeInside(file.target);
    (void)isUrlPathInside(file.path);
  }
  size_t bytes = 0;
  for (const std::string& statement : patch->database) bytes += statement.size();
  if (bytes > size) std::abort();  // statements come from the input, nothing is made up
  return 0;
}
