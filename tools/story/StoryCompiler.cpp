/*
 * Loads a story folder, its lock file and the ids drawn from both, then lets the checker fill the
 * shared Diagnostics, which decides whether the command goes on. Checking ends with the trap tests
 * and writes nothing to disk. Building goes on to write a temporary database, then the lock file,
 * then renames the database into place, and each failure on the way removes the temporary file.
 */
#include "StoryCompiler.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "IdLock.h"
#include "StoryChecker.h"
#include "StoryDatabase.h"
#include "StoryIds.h"
#include "StoryLoader.h"
#include "StoryTraps.h"
#include "framework/core/Files.h"

namespace vedra::story {

std::string StoryCompiler::lockPath() const {
  return options_.lockPath.empty() ? fw::files::join(options_.storyDir, "ids.lock")
                                   : options_.lockPath;
}

StoryCompiler::ExitCode StoryCompiler::check(Diagnostics& diagnostics) {
  Story story;
  StoryLoader(diagnostics).loadDirectory(options_.storyDir, story);
  IdLock lock;
  lock.load(lockPath(), diagnostics);
  StoryIds ids(story, lock, diagnostics);
  StoryChecker(story, ids, diagnostics).run();
  // The traps run only on a story without errors so far, and they can add errors of their own, so
  // the exit code is read after them.
  if (!diagnostics.hasErrors()) {
    std::string art = options_.artDir;
    if (art.empty()) {
      const std::filesystem::path beside = std::filesystem::path(options_.storyDir) / ".." / "art";
      // The neighbouring folder counts only if it holds `atlases`; otherwise the path stays empty.
      if (std::filesystem::exists(beside / "atlases")) art = beside.string();
    }
    StoryTraps(story, ids, diagnostics, {options_.assetsDir, art}).run();
  }
  return diagnostics.hasErrors() ? EXIT_STORY_ERRORS : EXIT_OK;
}

StoryCompiler::ExitCode StoryCompiler::build(Diagnostics& diagnostics) {
  Story story;
  StoryLoader(diagnostics).loadDirectory(options_.storyDir, story);
  IdLock lock;
  lock.load(lockPath(), diagnostics);
  StoryIds ids(story, lock, diagnostics);
  StoryChecker(story, ids, diagnostics).run();
  if (diagnostics.hasErrors()) return EXIT_STORY_ERRORS;

  const std::filesystem::path out(options_.output);
  std::string error;
  if (out.has_parent_path() && !fw::files::makeDirectories(out.parent_path().string(), &error)) {
    diagnostics.error({options_.output, 0, 0}, "cannot create the output folder: " + error);
    return EXIT_OUTPUT_FAILED;
  }
  // Built beside the target and renamed, so a failed build never leaves a half-written file
  // where the game or a packager would pick it up.
  const std::string temp = options_.output + ".tmp" + std::to_string(::getpid());
  // The database is opened with a create flag that also accepts an existing file, so a leftover
  // under the same process id has to go first.
  fw::files::remove(temp);
  const std::string stamp = options_.stamp.empty() ? defaultStamp() : options_.stamp;
  StoryDatabase::Counts counts;
  if (!StoryDatabase::write(story, ids, temp, options_.key, stamp, &counts, &error)) {
    fw::files::remove(temp);
    diagnostics.error({options_.output, 0, 0}, "cannot write the database: " + error);
    return EXIT_OUTPUT_FAILED;
  }
  // Comes after the database is complete and before the rename, so a new database never takes its
  // place while its lock changes are unsaved.
  if (lock.changed() && !fw::files::writeAtomic(lockPath(), lock.serialize(), &error)) {
    fw::files::remove(temp);
    diagnostics.error({lockPath(), 0, 0}, "cannot write the lock file: " + error);
    return EXIT_OUTPUT_FAILED;
  }
  std::error_code ec;
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    fw::files::remove(temp);
    diagnostics.error({options_.output, 0, 0},
                      "cannot move the database into place: " + ec.message());
    return EXIT_OUTPUT_FAILED;
  }
  // Set only on success; after a failed build the summary keeps its earlier values.
  summary_ = {counts.nodes, counts.texts, counts.edges, lock.changed()};
  return EXIT_OK;
}

// Each pair of digits, in either case, gives one byte: "4f" is 4 * 16 + 15 = 79. The result may
// contain zero bytes, so use its size, not a terminator.
std::optional<std::string> StoryCompiler::keyFromHex(const std::string& hex) {
  if (hex.size() != 32) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (size_t j = i; j < i + 2; ++j) {
      const char c = hex[j];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

std::string StoryCompiler::defaultStamp() {
  std::time_t now = std::time(nullptr);
  // Reproducible builds pin the time through the usual variable.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long value = std::strtoll(epoch, &end, 10);
    // The whole variable must be a number: an empty value or "12x" leaves the current time in use,
    // while "86400" gives 1970-01-02 00:00:00.
    if (end != epoch && *end == '\0') now = static_cast<std::time_t>(value);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

}  // namespace vedra::story
