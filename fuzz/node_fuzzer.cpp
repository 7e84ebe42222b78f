// libFuzzer target for node payloads, the JSON of each story row: any bytes are read as one,
// with the problems named as on loading, and every field is read the way the walk, the
// controller and the views read it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/Node.h"
#include "model/Values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vedra;
  const std::string payload(reinterpret_cast<const char*>(data), size);
  std::string problems;
  NodePtr node = Node::fromRow({{"id", 7}, {"type", "text"}, {"payload", payload},
                                {"status", "open"}, {"sort", 1}},
                               &problems);
  if (!node->nodePayload.is_object()) std::abort();
  (void)node->children();
  for (const auto& [key, value] : node->nodePayload.items()) {
    (void)node->has(key);
    (void)node->text(key);
    (void)node->number(key);
    (void)node->flag(key);
    const double seconds = node->seconds(key);
    if (!(seconds >= 0 && seconds <= Node::MAX_DELAY_SECONDS)) std::abort();
    (void)Values::toInteger(value, 0);
    (void)Values::toWholeNumber(value);
    (void)Values::toText(value);
  }
  // A content update may write the payload column again.
  node->setColumn("payload", payload);
  return 0;
}
