// libFuzzer target for the content-update manifest (app_update.json): whatever bytes the server
// sends, reading them must end in a list of entries or a refusal with a message, never in a
// crash, a hang or undefined behaviour; every entry read must be usable as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utils/UpdateFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vedra::update;
  std::string error;
  auto entries = parseManifest(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!entries) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (const ManifestEntry& entry : *entries) {
    // The pipeline compares the version and builds addresses from the two names.
    volatile bool newer = entry.app_version > 4;
    (void)newer;
    (void)isUrlPathInside(entry.update_path);
    (void)isUrlPathInside(entry.update_config);
  }
  return 0;
}
