// The inputs the fuzzers kept (fuzz/corpus/<target>/), fed to the same entry points: a parser
// that crashes, throws or breaks a fuzzer's own check on one of them fails here.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Replays stored inputs through seven C entry points, one parameterised test per entry point. Each
// table row pairs a folder below VEDRA_FUZZ_CORPUS with a function; the test hands every regular
// file directly in that folder to the function as raw bytes. A new target needs a declaration, a
// row and a folder holding at least one file.
extern "C" int fuzz_story(const uint8_t* data, size_t size);
extern "C" int fuzz_idlock(const uint8_t* data, size_t size);
extern "C" int fuzz_atlas(const uint8_t* data, size_t size);
extern "C" int fuzz_keyframe(const uint8_t* data, size_t size);
extern "C" int fuzz_node(const uint8_t* data, size_t size);
extern "C" int fuzz_config(const uint8_t* data, size_t size);
extern "C" int fuzz_progress(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

struct Target {
  // Also the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* corpus;
  int (*run)(const uint8_t*, size_t);
};

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryKeptInputIsHandledWithoutFault) {
  const fs::path dir = fs::path(VEDRA_FUZZ_CORPUS) / GetParam().corpus;
  // Stops here on a missing folder; directory_iterator would throw instead.
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Names the input in a failure message, since one test covers many files.
    SCOPED_TRACE(entry.path().filename().string());
    // An empty file still arrives as a non-null pointer with size 0.
    EXPECT_NO_THROW(GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ++files;
  }
  // Without this an empty folder would pass with nothing run.
  EXPECT_GT(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(Parsers, FuzzCorpus,
                         ::testing::Values(Target{"story", fuzz_story},
                                           Target{"idlock", fuzz_idlock},
                                           Target{"atlas", fuzz_atlas},
                                           Target{"keyframe", fuzz_keyframe},
                                           Target{"node", fuzz_node}, Target{"config", fuzz_config},
                                           Target{"progress", fuzz_progress}),
                         [](const auto& info) { return std::string(info.param.corpus); });

}  // namespace
