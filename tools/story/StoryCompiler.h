#pragma once
// The two commands of vedra-story: check a story folder, or build it into the shipped
// database. A build keeps the lock file up to date and replaces the output only when the whole
// file was written.
#include <optional>
#include <string>

#include "DefaultKey.h"
#include "Diagnostics.h"

namespace vedra::story {

class StoryCompiler {
 public:
  enum ExitCode {
    EXIT_OK = 0,             // no errors (warnings may have been printed)
    EXIT_STORY_ERRORS = 1,   // the story has errors; nothing was written
    EXIT_USAGE = 2,          // the command line is wrong
    EXIT_OUTPUT_FAILED = 3,  // the database or the lock file could not be written
  };

  struct Options {
    std::string storyDir;
    std::string lockPath;               // empty: ids.lock inside storyDir
    std::string output;                 // build only
    std::string key = DEFAULT_DB_PASS;  // raw passphrase bytes
    std::string stamp;  // `modified` of the rows; empty: SOURCE_DATE_EPOCH or now (UTC)
    // check only: an install folder whose pictures and sounds the story's names must find, and
    // the art sources with the bubbles' colours (empty: STORY/../art when it exists).
    std::string assetsDir;
    std::string artDir;
  };

  struct Summary {
    int nodes = 0;
    int texts = 0;
    int edges = 0;
    bool lockChanged = false;
  };

  explicit StoryCompiler(Options options) : options_(std::move(options)) {}

  ExitCode check(Diagnostics& diagnostics);
  ExitCode build(Diagnostics& diagnostics);
  const Summary& summary() const { return summary_; }

  // "32 hex digits" -> the 16 key bytes; nullopt when malformed.
  static std::optional<std::string> keyFromHex(const std::string& hex);
  // The stamp a build uses when none is given.
  static std::string defaultStamp();

 private:
  std::string lockPath() const;

  Options options_;
  Summary summary_;
};

}  // namespace vedra::story
