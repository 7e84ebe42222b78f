// libFuzzer target for the story compiler's reading of YAML: any bytes as one story file, then
// the graph checks over whatever it read. Problems must end as diagnostics with a file and a
// line, never as a crash, a hang, an escaped exception or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "IdLock.h"
#include "StoryChecker.h"
#include "StoryIds.h"
#include "StoryLoader.h"
#include "framework/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vedra::story;
  // Refusals are logged by design; a fuzzing run would drown in them.
  static const bool quiet = (fw::Log::setSink([](fw::LogLevel, std::string_view) {}), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Diagnostics diagnostics;
  Story story;
  StoryLoader(diagnostics).loadSource("fuzz.yaml", text, story);
  IdLock lock;
  StoryIds ids(story, lock, diagnostics);
  StoryChecker(story, ids, diagnostics).run();
  for (const auto& entry : diagnostics.entries()) (void)Diagnostics::format(entry);
  return 0;
}
