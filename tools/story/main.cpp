// vedra-story: checks the YAML story sources and compiles them into the shipped database.
#include <CLI/CLI.hpp>
#include <iostream>
#include <regex>
#include <cstdio>
#include <ctime>

#include "PlayEngine.h"
#include "StoryCompiler.h"
// --- cover, graph, diff
#include <fstream>
#include <optional>

#include "CoverReport.h"
#include "IdLock.h"
#include "StoryCover.h"
#include "StoryDiff.h"
#include "StoryGraph.h"
#include "StoryIds.h"
#include "StoryLoader.h"
#include "StoryPicture.h"
// --- end cover, graph, diff
// --- patch
#include <sqlcipher/sqlite3.h>

#include "StoryChecker.h"
#include "StoryPatch.h"
#include "framework/core/Files.h"
// --- end patch
#include "framework/core/Log.h"

using vedra::story::Diagnostics;
using vedra::story::StoryCompiler;

namespace {

// Writes to stderr, so stdout keeps just the reports, transcripts and summaries the subcommands
// print there. The counting line is left out when there are no entries, which makes an untroubled
// run silent here.
void report(const Diagnostics& diagnostics) {
  diagnostics.print(std::cerr);
  if (!diagnostics.entries().empty())
    std::cerr << diagnostics.errorCount() << " error(s), " << diagnostics.warningCount()
              << " warning(s)\n";
}

// The database key of --key, or the game's own without it; nothing when the digits are wrong.
std::optional<std::string> keyOption(const std::string& hex) {
  if (hex.empty()) return std::string(vedra::DEFAULT_DB_PASS);
  auto parsed = StoryCompiler::keyFromHex(hex);
  // The message is printed here, so callers just turn the empty result into their usage exit code
  // without a word of their own.
  if (!parsed) std::cerr << "--key takes 32 hex digits (the 16 bytes of the key)\n";
  return parsed;
}

// --- cover ----------------------------------------------------------------------------------
struct CoverArgs {
  std::string database;
  // 0 stands for "not given". The command line accepts 1 and up, so runCover can tell from this
  // number whether random plays were asked for.
  int random = 0;
  uint64_t seed = 1;
  bool every = false;
  std::string language = "en";
  std::string html;
  std::string json;
  std::string lock;
  std::string keyHex;
  int restarts = 1;
  // 0 when --threads is not given, which the option's help text describes as all cores.
  int threads = 0;
  bool closeGameOvers = false;
};

// Loads the database into a graph, puts labels on it, plays it and reports on the result. Returns
// 2 for a wrong command line and 3 for a database that cannot be read or a report that cannot be
// written; otherwise the report itself picks the code from what the plays found.
int runCover(const CoverArgs& args) {
  auto keyGiven = keyOption(args.keyHex);
  if (!keyGiven) return 2;
  const std::string key = *keyGiven;
  // Exactly one of the two modes must be chosen. With --every and --random 5 both sides are true,
  // with neither both are false, and either way the run is refused; with --random 5 alone it is
  // false against true and goes on.
  if (args.every == (args.random > 0)) {
    std::cerr << "cover takes either --random N (with --seed S) or --every\n";
    return 2;
  }
  std::string error;
  auto graph = vedra::story::StoryGraph::fromDatabase(args.database, key, &error);
  if (!graph) {
    std::cerr << "vedra-story cover: " << error << "\n";
    return 3;
  }
  // Labels come from the lock file beside the sources; without one nodes are named by id.
  const std::string lockPath = args.lock.empty() ? "story/ids.lock" : args.lock;
  // Collected but not printed: the lock gives nothing but names here, and a run without them is
  // still valid.
  Diagnostics lockProblems;
  vedra::story::IdLock lock;
  // The file is tried first, so that a missing lock skips the load altogether. Labels are applied
  // only when the load succeeds.
  if (std::ifstream(lockPath).good() && lock.load(lockPath, lockProblems)) graph->applyLabels(lock);
  // The settings are passed by position, so their order here has to follow the one StoryCover
  // expects: restarts, threads, closing of game overs.
  vedra::story::StoryCover cover(*graph, {args.restarts, args.threads, args.closeGameOvers});
  // The seed goes to the random plays alone; with --every it has no effect.
  const vedra::story::CoverResult result =
      args.every ? cover.every() : cover.random(args.random, args.seed);
  vedra::story::CoverReport report(*graph, result, args.language, args.database);
  // The text report comes before the files, so the findings of a long run are on the console even
  // if a file then cannot be written.
  report.text(std::cout);
  auto writeTo = [](const std::string& path, auto&& write) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    write(file);
    // Closing flushes what is still buffered, so a full disk may show up only now. The stream is
    // therefore tested after the close; a file that could not be opened fails the same test.
    file.close();
    if (!file) {
      std::cerr << "vedra-story cover: cannot write " << path << "\n";
      return false;
    }
    return true;
  };
  // An empty path means the report was not asked for. HTML goes first, and if it fails the JSON
  // file is not written either.
  if (!args.html.empty() && !writeTo(args.html, [&](std::ostream& o) { report.html(o); })) return 3;
  if (!args.json.empty() && !writeTo(args.json, [&](std::ostream& o) { report.json(o); })) return 3;
  return report.exitCode();
}
// --- end cover -------------------------------------------------------------------------------

// --- graph and diff: both read the sources as the build would ---------------------------------
std::optional<vedra::story::StoryGraph> loadSources(const std::string& dir,
                                                    const std::string& lockPath,
                                                    Diagnostics& diagnostics) {
  // Runs the steps in the order they depend on each other: the story, then the lock, then the ids,
  // which need both. The diagnostics are left to the caller to print, because runDiff adds more to
  // them first.
  vedra::story::Story story;
  vedra::story::StoryLoader(diagnostics).loadDirectory(dir, story);
  vedra::story::IdLock lock;
  // Without --lock the file is looked for in the story folder: "story" gives "story/ids.lock". The
  // result of the load is not tested here; what goes wrong counts through the diagnostics. Neither
  // graph nor diff writes the lock back, unlike runPatch.
  lock.load(lockPath.empty() ? dir + "/ids.lock" : lockPath, diagnostics);
  vedra::story::StoryIds ids(story, lock, diagnostics);
  // Tested once after all three steps rather than after each, so one run can list the problems of
  // the files, the lock and the ids together.
  if (diagnostics.hasErrors()) return std::nullopt;
  // The story and the ids are locals that end with this call, so the graph must not keep
  // references into them.
  return vedra::story::StoryGraph::fromSources(story, ids);
}

struct GraphArgs {
  std::string storyDir;
  std::string output;
  std::string coverage;
  std::string lock;
  std::string language = "en";
  // Empty means the whole story. Being optional, it needs no reserved number, so any chapter, 0
  // included, can be asked for.
  std::optional<int64_t> chapter;
};

// Returns 1 when the sources have errors, 2 for a coverage file that cannot be read or a chapter
// that does not exist, and 3 when the drawing fails. The first three checks come before rendering,
// so none of them touches the output file.
int runGraph(const GraphArgs& args) {
  Diagnostics diagnostics;
  auto graph = loadSources(args.storyDir, args.lock, diagnostics);
  // Printed before the graph is tested, so warnings appear for a story that loads as well as
  // errors for one that does not.
  report(diagnostics);
  if (!graph) return 1;
  vedra::story::StoryPicture::Options options;
  options.chapter = args.chapter;
  options.language = args.language;
  std::string error;
  if (!args.coverage.empty()) {
    // A flag of its own, since an empty set of hits could mean either no coverage file or one that
    // counted nothing.
    options.withCoverage = true;
    if (!vedra::story::StoryPicture::readCoverage(args.coverage, options.hits, &error)) {
      std::cerr << "vedra-story graph: " << error << "\n";
      return 2;
    }
  }
  // The chapter is already in the options; this pass over the nodes exists to turn an unknown
  // number into an error instead of a picture without content.
  if (args.chapter) {
    bool any = false;
    for (const auto* node : graph->order) any |= node->chapter == *args.chapter;
    if (!any) {
      std::cerr << "vedra-story graph: the story has no chapter " << *args.chapter << "\n";
      return 2;
    }
  }
  vedra::story::StoryPicture picture(*graph, options);
  if (!picture.renderSvg(args.output, &error)) {
    std::cerr << "vedra-story graph: " << error << "\n";
    return 3;
  }
  return 0;
}

// Compares the graph of the database (before) with the graph of the sources (after). The changes
// go to stdout and the diagnostics to stderr. An error found by the comparison returns 1 just as
// an error in the sources does.
int runDiff(const std::string& database, const std::string& storyDir, const std::string& lockPath,
            const std::string& keyHex) {
  auto keyGiven = keyOption(keyHex);
  if (!keyGiven) return 2;
  const std::string key = *keyGiven;
  std::string error;
  auto before = vedra::story::StoryGraph::fromDatabase(database, key, &error);
  if (!before) {
    std::cerr << "vedra-story diff: " << error << "\n";
    return 3;
  }
  Diagnostics diagnostics;
  auto after = loadSources(storyDir, lockPath, diagnostics);
  if (!after) {
    report(diagnostics);
    return 1;
  }
  // The lock is read a second time because loadSources keeps its own to itself. Its problems were
  // already collected there, so this second lot is dropped to avoid printing them twice.
  Diagnostics lockProblems;
  vedra::story::IdLock lock;
  if (lock.load(lockPath.empty() ? storyDir + "/ids.lock" : lockPath, lockProblems))
    before->applyLabels(lock);
  // The comparison adds its findings to the diagnostics that already hold the warnings of the
  // sources, so the one report below covers both.
  const auto changes = vedra::story::StoryDiff(*before, *after, database).run(diagnostics);
  vedra::story::StoryDiff::print(changes, std::cout);
  report(diagnostics);
  return diagnostics.hasErrors() ? 1 : 0;
}
// --- end graph and diff ------------------------------------------------------------------------

// --- patch: a content update from the sources against a database built before ----------------
struct PatchArgs {
  std::string from;
  // The order matters: the first folder supplies the default lock file. The command line requires
  // at least one, which runPatch relies on when it takes the front.
  std::vector<std::string> storyDirs;
  std::string output;
  std::string sign;
  std::string lock;
  std::string keyHex;
  std::string stamp;
  std::string files;
  // 0 means not given; runPatch then takes the stored version plus 1.
  double version = 0;
  bool restartRequired = false;
};

// The version the database stands at, so a patch by default is the next one.
std::optional<double> storedVersion(const std::string& path, const std::string& key) {
  // A file that cannot be opened, a wrong key, a missing table and an empty table all end as "no
  // version"; the caller decides whether that matters.
  sqlite3* db = nullptr;
  std::optional<double> version;
  // The key has to be set before the first statement. SQLCipher does not check it at this point: a
  // wrong key shows when the database is first read, so as a failure of the query below.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_key(db, key.data(), static_cast<int>(key.size())) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT version FROM settings", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      version = sqlite3_column_double(stmt, 0);
    // Finalizing a null statement does nothing, so a failed prepare needs no branch of its own. It
    // must come before the close, which refuses while a statement is open.
    sqlite3_finalize(stmt);
  }
  // SQLite usually hands out a handle even when opening fails, so it is closed on every path.
  sqlite3_close(db);
  return version;
}

// The latest `modified` of the story's rows: a running game merges only rows newer than its own.
std::optional<std::string> latestStamp(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<std::string> latest;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_key(db, key.data(), static_cast<int>(key.size())) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // The inner query gives one maximum for each table and the outer one takes the later. If both
    // tables are empty the answer is still one row, holding NULL; the type test below catches it,
    // as a string must not be built from a null pointer.
    if (sqlite3_prepare_v2(db,
                           "SELECT max(m) FROM (SELECT max(modified) AS m FROM nodes UNION ALL "
                           "SELECT max(modified) FROM texts)",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_TEXT)
      latest = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The text belongs to the statement and goes away with it, which is why it was copied into the
    // string first.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return latest;
}

// "YYYY-MM-DD HH:MM:SS" one second later (UTC); the text itself when it is not of that form.
std::string secondAfter(const std::string& stamp) {
  // Goes through seconds since 1970 so that carries come out right: "2023-12-31 23:59:59" is read
  // as year 123, month 11, day 31, and one second more gives "2024-01-01 00:00:00".
  std::tm tm{};
  if (std::sscanf(stamp.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
    return stamp;
  // The C calendar struct counts years from 1900 and months from 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm reads the fields as UTC. mktime would apply the local time zone and shift the result by
  // its offset.
  const std::time_t next = timegm(&tm) + 1;
  std::tm out{};
  gmtime_r(&next, &out);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &out);
  return text;
}

// Takes its arguments by value because it fills in the stamp and the version. Everything that can
// be refused is checked first: key, stamp, database, version, signing key, sources, manifest. Only
// then are files written, the lock before the patch.
int runPatch(PatchArgs args) {
  auto keyGiven = keyOption(args.keyHex);
  if (!keyGiven) return 2;
  const std::string key = *keyGiven;
  // The fixed width with leading zeros is what lets the code below compare stamps as plain
  // strings: "2024-09-30 ..." sorts before "2024-10-01 ..." just as the times do.
  static const std::regex stampForm(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  const bool stampGiven = !args.stamp.empty();
  // The default passes through the same test as a stamp from the command line. Whether one was
  // given is remembered, since only a default may be moved later.
  if (!stampGiven) args.stamp = StoryCompiler::defaultStamp();
  if (!std::regex_match(args.stamp, stampForm)) {
    std::cerr << "--stamp takes \"YYYY-MM-DD HH:MM:SS\"\n";
    return 2;
  }
  std::string error;
  auto before = vedra::story::StoryGraph::fromDatabase(args.from, key, &error);
  if (!before) {
    std::cerr << "vedra-story patch: " << error << "\n";
    return 3;
  }
  const auto stored = storedVersion(args.from, key);
  // With a database at version 3, no --version gives 4, --version 3 is refused and --version 3.5
  // is taken. If the database holds no version, a given one is accepted without a comparison.
  if (args.version <= 0) {
    if (!stored) {
      std::cerr << "vedra-story patch: " << args.from << " holds no version; give --version\n";
      return 3;
    }
    args.version = *stored + 1;
  } else if (stored && args.version <= *stored) {
    // The game takes only versions above its own.
    std::cerr << "vedra-story patch: --version " << args.version << " is not above the version "
              << *stored << " of " << args.from << "; no game would apply it\n";
    return 2;
  }
  auto latest = latestStamp(args.from, key);
  // A default that is too early moves to just after the latest row: rows up to "2024-05-01
  // 12:00:00" give "2024-05-01 12:00:01". A stamp given by hand is left as it is and refused
  // below. So is the default when the latest stamp has another form, because secondAfter then
  // returns it unchanged and the two are equal.
  if (latest && !stampGiven && args.stamp <= *latest) args.stamp = secondAfter(*latest);
  if (latest && args.stamp <= *latest) {
    std::cerr << "vedra-story patch: --stamp " << args.stamp << " is not later than the rows of "
              << args.from << " (the latest is " << *latest
              << "); a running game would keep the rows it holds instead of the patch's\n";
    return 2;
  }
  if (!args.sign.empty()) {
    // A key that cannot sign is found before anything is written.
    std::string signature;
    // A trial signature over an empty text; the signature itself is not used.
    if (!vedra::story::StoryPatch::sign(args.sign, "", &signature, &error)) {
      std::cerr << "vedra-story patch: " << error << "\n";
      return 2;
    }
  }
  // All folders make one story; the first one's lock keeps the ids of all of them.
  Diagnostics diagnostics;
  // The same steps as loadSources, spelled out because several folders go into one story, and
  // because the story, the ids and the lock are all needed again further down.
  vedra::story::Story story;
  vedra::story::StoryLoader loader(diagnostics);
  for (const std::string& dir : args.storyDirs) loader.loadDirectory(dir, story);
  const std::string lockPath = args.lock.empty() ? args.storyDirs.front() + "/ids.lock" : args.lock;
  vedra::story::IdLock lock;
  lock.load(lockPath, diagnostics);
  vedra::story::StoryIds ids(story, lock, diagnostics);
  // The same checks as a build: a child that names no node must not reach a player's file.
  if (!diagnostics.hasErrors()) vedra::story::StoryChecker(story, ids, diagnostics).run();
  // Covers loading, lock, ids and the checker at once. The checker is skipped after earlier
  // errors, as it would be working on an incomplete story.
  if (diagnostics.hasErrors()) {
    report(diagnostics);
    return 1;
  }
  vedra::story::StoryPatch::Options options;
  options.outputDir = args.output;
  options.stamp = args.stamp;
  options.version = args.version;
  options.restartRequired = args.restartRequired;
  options.signingKey = args.sign;
  options.filesDir = args.files;
  const auto patch = vedra::story::StoryPatch::make(*before, story, ids, options, diagnostics);
  // Prints the warnings gathered since loading together with what making the patch has added. The
  // error branch above returns, so nothing is printed twice.
  report(diagnostics);
  if (diagnostics.hasErrors()) return 1;
  // Its result is only tested: this is a trial read, so that a manifest that cannot be used stops
  // the run before the lock or the patch is written.
  if (!vedra::story::StoryPatch::readManifest(options, &error)) {
    std::cerr << "vedra-story patch: " << error << "\n";
    return 3;
  }
  // Saved before the patch, so no patch goes out with ids that the lock does not record. If this
  // write fails, there is no patch. An unchanged lock is not rewritten.
  if (lock.changed() && !fw::files::writeAtomic(lockPath, lock.serialize(), &error)) {
    std::cerr << "vedra-story patch: cannot write the lock file: " << error << "\n";
    return 3;
  }
  if (!vedra::story::StoryPatch::write(patch, options, &error)) {
    std::cerr << "vedra-story patch: " << error << "\n";
    return 3;
  }
  // The patch is a constant JSON value, where looking up a missing key is undefined, so make has
  // to fill in "database" and "new_content". "last_id" is read only when "new_content" is true.
  std::cout << "vedra-story: wrote " << args.output << "/patch.json (version " << args.version
            << ", " << patch["database"].size() << " statements"
            << (patch["new_content"].get<bool>()
                    ? ", continues after #" + std::to_string(patch["last_id"].get<int64_t>())
                    : std::string())
            << ")\n";
  return 0;
}
// --- end patch ---------------------------------------------------------------------------------

}  // namespace

// Declares the subcommands first, with their options bound to the locals here, so those must
// outlive the parse. Nothing runs until parsing has succeeded; then the one subcommand given is
// carried out and its result becomes the exit code.
int main(int argc, char** argv) {
  CLI::App app{"vedra-story: checks the story sources and builds the story database"};
  app.require_subcommand(1);
  app.footer(
      "Exit codes:\n"
      "  0  no errors (warnings may have been printed)\n"
      "  1  the story has errors (listed as file:line:column); nothing was written\n"
      "  2  the command line is wrong\n"
      "  3  the database or the lock file could not be written\n"
      "Messages go to stderr as file:line:column: error|warning: text.");

  // Shared by build and check, which both bind the story folder and the lock path. That works
  // because exactly one subcommand is accepted per run.
  StoryCompiler::Options options;
  std::string keyHex;

  CLI::App* build = app.add_subcommand("build", "compile a story folder into a database file");
  build->add_option("story", options.storyDir, "folder of the story's .yaml files")->required();
  build->add_option("-o,--output", options.output, "database file to write")->required();
  build->add_option("--key", keyHex,
                    "database key as 32 hex digits (16 bytes); default: the game's built-in key");
  build->add_option("--lock", options.lockPath, "id lock file (default: STORY/ids.lock)");
  build->add_option("--stamp", options.stamp,
                    "`modified` of the rows, \"YYYY-MM-DD HH:MM:SS\" (default: "
                    "SOURCE_DATE_EPOCH or now, UTC)");

  CLI::App* check = app.add_subcommand("check", "report the problems of a story folder");
  check->add_option("story", options.storyDir, "folder of the story's .yaml files")->required();
  check->add_option("--lock", options.lockPath, "id lock file (default: STORY/ids.lock)");
  check->add_option("--assets", options.assetsDir,
                    "install folder (build/assets): warn of picture and sound names it lacks");
  check->add_option("--art", options.artDir,
                    "art sources with the bubbles' colours (default: STORY/../art)");

  vedra::play::PlayEngine::Options playOptions;
  std::string choices;
  uint64_t seed = 0;
  std::string playKeyHex;
  CLI::App* play = app.add_subcommand(
      "play", "play a built story headless in simulated time and print what the player sees");
  play->add_option("database", playOptions.database, "story database built by `build`")->required();
  play->add_option("--choices", choices, "the decisions to take, 1-based, in order (1,2,1)");
  // The option object is kept, since its count tells --seed 0 apart from no seed at all.
  CLI::Option* seeded = play->add_option(
      "--seed", seed, "after the list, decide at random with this seed (default: the first)");
  play->add_option("--lang", playOptions.language, "language of the transcript")
      ->check(CLI::IsMember({"de", "en"}));
  play->add_option("--name", playOptions.name, "the name typed into name inputs (Alex)");
  // The comma splits one argument into several values: "Alex,1234" becomes two inputs, used in
  // that order.
  play->add_option("--inputs", playOptions.inputs,
                   "what is typed into the name and code inputs, in order (then --name)")
      ->delimiter(',');
  play->add_option("--key", playKeyHex, "database key as 32 hex digits (default: built-in)");
  play->add_option("--restart-chapter-29", playOptions.restarts29,
                   "tap the chapter-29 game-over screen this often: the chapter starts again")
      ->check(CLI::Range(0, 100));
  play->add_flag("--close-game-overs", playOptions.closeGameOvers,
                 "close every other game-over screen: the story goes on after it");
  play->footer(
      "One line per node shown: time stamp (UTC, simulated), side (left: the contact, right:\n"
      "the player, screen: overlays), text; lines of their own kind for the skip offers\n"
      "(skip: time left and price), the app's questions (popup) and chapter restarts\n"
      "(restart); then the node it stopped at. Exit codes: 0 the story's end or a game over,\n"
      "1 a dead end, 2 a wrong command line or choice, 3 no story.");

  // --- cover
  CoverArgs coverArgs;
  CLI::App* cover = app.add_subcommand(
      "cover", "playtest a built story many times and report what play reaches and misses");
  cover->add_option("database", coverArgs.database, "story database built by `build`")->required();
  cover->add_option("--random", coverArgs.random, "this many seeded random play-throughs")
      ->check(CLI::Range(1, 100'000'000));
  cover->add_option("--seed", coverArgs.seed, "seed of the random play-throughs (1)");
  cover->add_flag("--every", coverArgs.every,
                  "every option of every decision and every value the conditions test");
  cover->add_option("--lang", coverArgs.language, "language of the texts quoted (en)")
      ->check(CLI::IsMember({"de", "en"}));
  cover->add_option("-o,--output", coverArgs.html, "write the report as one HTML page");
  cover->add_option("--json", coverArgs.json,
                    "write the findings as JSON (for `graph --coverage`)");
  cover->add_option("--lock", coverArgs.lock, "id lock file naming the nodes (story/ids.lock)");
  cover->add_option("--key", coverArgs.keyHex, "database key as 32 hex digits (default: built-in)");
  cover
      ->add_option("--restart-chapter-29", coverArgs.restarts,
                   "how often a play restarts chapter 29 after its game over (1)")
      ->check(CLI::Range(0, 10));
  cover->add_option("--threads", coverArgs.threads, "threads of the random runs (all cores)");
  cover->add_flag("--close-game-overs", coverArgs.closeGameOvers,
                  "close every other game-over screen: the story goes on after it");
  cover->footer(
      "Exit codes: 0 every end reached and no dead end, 1 an end is never reached or a play\n"
      "found a dead end, 2 a wrong command line, 3 the database cannot be read or a report\n"
      "cannot be written.");
  // --- end cover

  // --- graph
  GraphArgs graphArgs;
  int64_t graphChapter = 0;
  CLI::App* graph = app.add_subcommand("graph", "draw the story graph as SVG (Graphviz)");
  graph->add_option("story", graphArgs.storyDir, "folder of the story's .yaml files")->required();
  graph->add_option("-o,--output", graphArgs.output, "SVG file to write")->required();
  CLI::Option* chapterOption =
      graph->add_option("--chapter", graphChapter, "only this chapter (edges out of it as stubs)");
  graph->add_option("--coverage", graphArgs.coverage,
                    "shade the nodes by the hits of a `cover --json` file");
  graph->add_option("--lang", graphArgs.language, "language of the texts (en)")
      ->check(CLI::IsMember({"de", "en"}));
  graph->add_option("--lock", graphArgs.lock, "id lock file (default: STORY/ids.lock)");
  // --- end graph

  // --- diff
  std::string diffDatabase, diffStory, diffLock, diffKey;
  CLI::App* diff = app.add_subcommand(
      "diff", "what a content update from the sources would change in a built database, by id");
  diff->add_option("database", diffDatabase, "the shipped (older) story database")->required();
  diff->add_option("story", diffStory, "folder of the story's .yaml files")->required();
  diff->add_option("--lock", diffLock, "id lock file (default: STORY/ids.lock)");
  diff->add_option("--key", diffKey, "database key as 32 hex digits (default: built-in)");
  diff->footer(
      "Exit codes: 0 nothing breaks a save (warnings may have been printed), 1 a node a save can\n"
      "stand on is removed or changes its type, or the sources have errors, 2 a wrong command\n"
      "line, 3 the database cannot be read.");
  // --- end diff

  // --- patch
  PatchArgs patchArgs;
  CLI::App* patchCommand = app.add_subcommand(
      "patch", "write a content update: what the sources add to a database built before");
  patchCommand->add_option("--from", patchArgs.from, "the shipped (older) story database")->required();
  // Collects one or more folders in the order typed. Being required, the list is not empty when
  // runPatch takes its first entry.
  patchCommand->add_option("story", patchArgs.storyDirs,
                           "folders of the story's .yaml files (the shipped story, then the new)")
      ->required();
  patchCommand->add_option("-o,--output", patchArgs.output,
                           "the patch folder (patch.json; app_update.json goes beside it)")
      ->required();
  patchCommand->add_option("--sign", patchArgs.sign, "Ed25519 private key (PEM): write .sig files");
  patchCommand->add_option("--files", patchArgs.files,
                           "folder of the pictures and sounds the update brings: copied to "
                           "DIR/files/, stored by the game in assets/files/ (with sha256)");
  patchCommand->add_option("--lock", patchArgs.lock, "id lock file (default: STORY/ids.lock)");
  patchCommand->add_option("--key", patchArgs.keyHex, "database key as 32 hex digits (default: built-in)");
  patchCommand->add_option("--stamp", patchArgs.stamp,
                           "`datetime` of the patch, \"YYYY-MM-DD HH:MM:SS\", later than every "
                           "row of the database (default: SOURCE_DATE_EPOCH or now, UTC, or a "
                           "second after the latest row)");
  patchCommand->add_option("--version", patchArgs.version,
                           "app_version of the update (default: the database's version + 1)");
  patchCommand->add_flag("--restart-required", patchArgs.restartRequired,
                         "the game reloads after applying it");
  patchCommand->footer(
      "Exit codes: 0 written, 1 the sources have errors or `continues` names a node the\n"
      "database does not hold, 2 a wrong command line (also a --version not above the\n"
      "database's, a --stamp not later than its rows, a --sign key that cannot sign), 3 the\n"
      "database cannot be read or the output cannot be written (a manifest beside it that is\n"
      "not a list is left as it is).");
  // --- end patch

  try {
    // A request for help arrives as an exception derived from ParseError, so it has to be caught
    // first; otherwise it would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Prints the message. CLI11's own code, which differs by kind of error, is dropped so that
    // every wrong command line ends with the same one.
    app.exit(e);
    return StoryCompiler::EXIT_USAGE;
  }
  // Each of these branches returns, so the code after the play branch deals with build and check
  // alone.
  if (cover->parsed()) return runCover(coverArgs);  // cover
  if (graph->parsed()) {                            // graph
    // Copied over only if the option was typed, so the 0 that graphChapter starts with is not
    // taken for a chapter.
    if (chapterOption->count() > 0) graphArgs.chapter = graphChapter;
    return runGraph(graphArgs);
  }
  if (diff->parsed()) return runDiff(diffDatabase, diffStory, diffLock, diffKey);  // diff
  if (patchCommand->parsed()) return runPatch(patchArgs);                           // patch
  if (play->parsed()) {
    fw::Log::setMinLevel(fw::LogLevel::Warning);  // the transcript is the output
    auto key = keyOption(playKeyHex);
    if (!key) return vedra::play::PlayEngine::EXIT_USAGE;
    playOptions.key = *key;
    auto list = vedra::play::PlayEngine::parseChoices(choices);
    if (!list) {
      std::cerr << "--choices takes numbers from 1 up, separated by commas (1,2,1)\n";
      return vedra::play::PlayEngine::EXIT_USAGE;
    }
    playOptions.choices = *list;
    if (seeded->count() > 0) playOptions.seed = seed;
    auto result = vedra::play::PlayEngine::run(playOptions);
    vedra::play::PlayEngine::print(result, std::cout);
    return result.code;
  }
  // Unlike play, which sets a key in either case, this leaves the compiler's own default in place
  // when no --key was given. Check does not offer the option, so for it the text is empty.
  if (!keyHex.empty()) {
    auto key = keyOption(keyHex);
    if (!key) return StoryCompiler::EXIT_USAGE;
    options.key = *key;
  }

  static const std::regex stampForm(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  // An empty stamp passes and is left to the compiler to fill in.
  if (!options.stamp.empty() && !std::regex_match(options.stamp, stampForm)) {
    std::cerr << "--stamp takes \"YYYY-MM-DD HH:MM:SS\"\n";
    return StoryCompiler::EXIT_USAGE;
  }

  Diagnostics diagnostics;
  // Created after the key and the stamp have been settled, so it starts from complete options.
  StoryCompiler compiler(options);
  const bool building = build->parsed();
  const StoryCompiler::ExitCode code =
      building ? compiler.build(diagnostics) : compiler.check(diagnostics);
  // Printed whatever the code is, so a successful run still shows its warnings.
  report(diagnostics);
  // The summary belongs to a build that succeeded; check prints nothing on stdout and answers
  // through the report and the exit code.
  if (code == StoryCompiler::EXIT_OK && building) {
    const auto& summary = compiler.summary();
    std::cout << "vedra-story: wrote " << options.output << " (" << summary.nodes << " nodes, "
              << summary.edges << " edges, " << summary.texts << " texts)"
              << (summary.lockChanged ? "; new ids recorded in the lock file" : "") << "\n";
  }
  return code;
}
