// libFuzzer target for the decoding of server answers: whatever bytes arrive, decoding must end
// in an answer object or a failure code, never in a crash, a hang or undefined behaviour. Each
// input is tried as the body itself and as Base64 of it, so that mutations also reach the JSON
// parser and the reading of `success` and `message` behind the Base64 layer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/Codecs.h"
#include "utils/connection/external/NetworkAnswer.h"

namespace {

void check(std::string_view body) {
  using vedra::NetworkAnswer;
  NetworkAnswer answer = NetworkAnswer::decode(body);
  if (answer.kind == NetworkAnswer::Kind::Failed) {
    if (answer.code != NetworkAnswer::ERROR_UNDECODABLE &&
        answer.code != NetworkAnswer::ERROR_UNUSABLE) {
      std::abort();
    }
    return;
  }
  if (!answer.value.is_object()) std::abort();
  // Callbacks read the answer and write parts of it out again; that must hold too.
  (void)answer.value.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(bytes);
  check(fw::codecs::base64Encode(bytes));
  return 0;
}
