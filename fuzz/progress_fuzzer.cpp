// libFuzzer target for the progress file that --import-progress reads: whatever bytes the file
// holds, reading them must end in a document or a refusal with its reason, never in a crash, a
// hang or undefined behaviour; a document read can be written out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/ProgressTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vedra::ProgressTransfer;
  std::string error;
  auto document =
      ProgressTransfer::parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!document) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  (void)ProgressTransfer::serialise(*document);
  return 0;
}
