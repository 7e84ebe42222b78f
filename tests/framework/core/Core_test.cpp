/*
 * Exercises the codecs, the event dispatcher and the file helpers through their public functions.
 * The codec and dispatcher tests stay in memory, while the two file tests write real files below
 * the system's temporary directory. Their directory names carry the process id, so test processes
 * running side by side do not meet. Both clear their directory first as well as last, because a
 * failed ASSERT returns early and leaves its files behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/Codecs.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Files.h"

namespace {

TEST(Codecs, KnownVectorsAndRoundTrips) {
  using namespace fw::codecs;
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hex("Torvia"), md5Hex(std::string("Torvia")));
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  struct Case {
    std::string plain, encoded;
  };
  // Lengths of 0 to 3 bytes go through both kinds of padding and none. "Grüße" is 7 bytes in
  // UTF-8, two full groups and one byte over, hence the "==".
  for (const Case& c : std::vector<Case>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"Grüße", "R3LDvMOfZQ=="}}) {
    EXPECT_EQ(base64Encode(c.plain), c.encoded);
    EXPECT_EQ(base64Decode(c.encoded), c.plain);
  }
  EXPECT_EQ(base64Decode("Zm9v\nYmFy"), "foobar");
  EXPECT_EQ(base64Decode("Zm8"), "fo");  // padding is optional
  // Rejected are a character outside the alphabet, a lone character (6 bits, too few for a byte),
  // data after padding and a byte beyond ASCII.
  for (const char* bad : {"Zm9v!", "Z", "Zm==v", "\xff"}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST(EventDispatcher, ListenersMayRemoveThemselvesAndOthersDuringDispatch) {
  fw::EventDispatcher d;
  std::vector<std::string> calls;
  // Both ids are captured by reference and read only during dispatch, when the assignments are
  // done.
  fw::EventDispatcher::ListenerId second = 0;
  fw::EventDispatcher::ListenerId first = d.addEventListener("chatIsReady", [&](fw::Event& e) {
    calls.push_back("first:" + e.data.value("name", ""));
    d.removeEventListener("chatIsReady", first);
    // The second listener was registered when this dispatch began, yet must not be called once
    // removed.
    d.removeEventListener("chatIsReady", second);
  });
  second = d.addEventListener("chatIsReady", [&](fw::Event&) { calls.push_back("second"); });
  d.addEventListener("other", [&](fw::Event&) { calls.push_back("other"); });
  d.dispatchEventWith("chatIsReady", {{"name", "x"}});
  d.dispatchEventWith("chatIsReady");
  EXPECT_EQ(calls, (std::vector<std::string>{"first:x"}));
  EXPECT_FALSE(d.hasEventListener("chatIsReady"));
  EXPECT_TRUE(d.hasEventListener("other"));
}

TEST(Files, AtomicWriteReadAndPathChecks) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vedra-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(fw::files::makeDirectories((dir / "a/b").string()));
  std::string path = (dir / "a/b/c.PNG").string();
  ASSERT_TRUE(fw::files::writeAtomic(path, std::string("hello")));
  EXPECT_EQ(fw::files::readText(path), "hello");
  EXPECT_EQ(fw::files::baseName(path), "c");
  EXPECT_EQ(fw::files::extension(path), "png");
  // The directories a and a/b are not counted.
  EXPECT_EQ(fw::files::listFilesRecursive(dir.string()).size(), 1u);
  std::string error;
  EXPECT_FALSE(fw::files::readText((dir / "missing").string(), &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  // Missing parent directories are not created but make the write fail.
  EXPECT_FALSE(fw::files::writeAtomic((dir / "no/such/dir/f").string(), std::string("x"), &error));
  EXPECT_TRUE(fw::files::isInside(dir.string(), (dir / "a/b/c.PNG").string()));
  // The text begins with the directory's path, but the ".." steps lead out of it.
  EXPECT_FALSE(fw::files::isInside(dir.string(), (dir / "a/../../etc/passwd").string()));
  // "ab" starts with "a" without lying inside it, so comparing prefixes alone would not do.
  EXPECT_FALSE(fw::files::isInside((dir / "a").string(), (dir / "ab").string()));
  fs::remove_all(dir);
}

// A game killed in the middle of an atomic write leaves "<name>.tmp<PID>" beside the file; the
// next start removes it, but not what a running writer is still writing, nor files of other
// names.
TEST(Files, TheNextStartRemovesWhatInterruptedAtomicWritesLeft) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vedra-stale-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(fw::files::makeDirectories((dir / "assets/files").string()));
  // A process id that no process holds: beyond the kernel's limit of 2^22.
  const std::vector<std::string> stale = {(dir / "assets/files/pic.png.tmp99999999").string(),
                                          (dir / ("settings.json.tmp" + std::to_string(::getpid()))).string()};
  const std::vector<std::string> kept = {
      (dir / "assets/files/pic.png").string(),
      (dir / ("running.json.tmp" + std::to_string(::getppid()))).string(),  // a live writer
      (dir / "notes.tmp").string(), (dir / "a.tmp12x").string(), (dir / ".tmp123").string()};
  // One stale name carries this test's own process id: that counts as a leftover although the
  // process is alive.
  for (const auto& path : stale) ASSERT_TRUE(fw::files::writeAtomic(path, std::string("half")));
  for (const auto& path : kept) ASSERT_TRUE(fw::files::writeAtomic(path, std::string("kept")));
  std::vector<std::string> removed = fw::files::removeStaleTemporaries(dir.string());
  // Sorting both lists keeps the comparison independent of the order of removal.
  std::sort(removed.begin(), removed.end());
  std::vector<std::string> expected = stale;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  for (const auto& path : kept) EXPECT_TRUE(fw::files::exists(path)) << path;
  EXPECT_TRUE(fw::files::removeStaleTemporaries((dir / "missing").string()).empty());
  fs::remove_all(dir);
}

}  // namespace
