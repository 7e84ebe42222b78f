/*
 * Plays small story databases through PlayEngine and compares exit codes, stop lines and, for
 * some, the whole transcript to the second. play() fills the options and runs the engine,
 * printed() turns the result into text, and the tests check either that text or the result's
 * fields. Exact times can be expected because the clock is simulated: the transcripts below all
 * begin at 2023-11-14 22:13:20. One test runs the vedra-story binary instead, and one needs the
 * shipped database and is skipped without it.
 */
#include "PlayEngine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tools/story/DefaultKey.h"

namespace vedra::play {
namespace {

std::string story(const std::string& name) {
  return std::string(VEDRA_ENGINE_STORIES) + "/" + name + ".db";
}

// Choices count from one, in the order the decisions come up. Without a seed the option stays
// unset, so nothing is drawn from one.
PlayEngine::Result play(const std::string& name, std::vector<int> choices,
                        std::string language = "en", std::optional<uint64_t> seed = {}) {
  PlayEngine::Options options;
  options.database = story(name);
  options.key = DEFAULT_DB_PASS;
  options.choices = std::move(choices);
  options.language = std::move(language);
  options.seed = seed;
  return PlayEngine::run(options);
}

// The text holds one line per transcript entry and ends with the stop line, the same words as
// result.last.
std::string printed(const PlayEngine::Result& result) {
  std::ostringstream out;
  PlayEngine::print(result, out);
  return out.str();
}

TEST(PlayEngine, PlaysWholeStoriesToTheirEnds) {
  struct Case {
    const char* story;
    std::vector<int> choices;
    const char* language;
    PlayEngine::ExitCode code;
    // Null where only the exit code is compared.
    const char* transcript;
  };
  // A wait shows in the times: the skip line at 22:13:46 offers 0:01:00, and the next message
  // comes at 22:14:50, the minute plus four seconds. The popup is answered "no" as the player has
  // 0 Skipcoins, so the wait runs its full length. The literal is split after \x9C because a hex
  // escape takes in every hex digit that follows, and the "b" of "berspringen" is one.
  const std::vector<Case> cases = {
      {"branches",
       {2, 2},
       "de",
       PlayEngine::EXIT_END,
       "2023-11-14 22:13:20 screen Verbunden\n"
       "2023-11-14 22:13:23 left   Vertraust du mir?\n"
       "2023-11-14 22:13:24 right  Nein\n"
       "2023-11-14 22:13:30 left   Danke.\n"
       "2023-11-14 22:13:33 left   Kapitel drei.\n"
       "2023-11-14 22:13:34 right  Weiter\n"
       "2023-11-14 22:13:43 left   Es wird dunkel.\n"
       "2023-11-14 22:13:46 left   Schatten.\n"
       "2023-11-14 22:13:46 skip   0:01:00 left, 20 Skipcoins\n"
       "2023-11-14 22:13:46 popup  [\xC3\x9C" "berspringen?] Nur 0 Skipcoins, 20 n\xC3\xB6tig. -> no\n"
       "2023-11-14 22:14:50 left   Noch einmal.\n"
       "2023-11-14 22:14:50 skip   0:00:30 left, 10 Skipcoins\n"
       "2023-11-14 22:15:23 left   Versteck dich.\n"
       "2023-11-14 22:15:23 screen [game over]\n"
       "stopped at node 2430 (gameover): game over\n"},
      {"branches",
       {1, 1},
       "en",
       PlayEngine::EXIT_DEAD_END,
       "2023-11-14 22:13:20 screen Connected\n"
       "2023-11-14 22:13:23 left   Do you trust me?\n"
       "2023-11-14 22:13:24 right  Yes\n"
       "2023-11-14 22:13:33 left   Thank you.\n"
       "2023-11-14 22:13:36 left   Chapter three.\n"
       "2023-11-14 22:13:37 right  Stay here\n"
       "2023-11-14 22:13:45 left   Quiet.\n"
       "stopped at node 52 (text): a dead end (it has no successors)\n"},
      {"timing",
       {},
       "en",
       PlayEngine::EXIT_END,
       "2023-11-14 22:13:20 screen Connected\n"
       "2023-11-14 22:13:23 left   Hello, are you there?\n"
       "2023-11-14 22:13:23 skip   0:00:40 left, 10 Skipcoins\n"
       "2023-11-14 22:13:23 popup  [Skip?] Only 0 Skipcoins, 10 needed. -> no\n"
       "2023-11-14 22:14:07 left   Back again.\n"
       "2023-11-14 22:14:07 skip   1:00:00 left, 75 Skipcoins\n"
       "2023-11-14 23:14:10 left   An hour later.\n"
       "2023-11-14 23:14:10 skip   36:00:00 left, 75 Skipcoins\n"
       "2023-11-16 11:14:14 left   A day and a half later.\n"
       "2023-11-16 11:14:15 right  I'll stay.\n"
       "2023-11-16 11:14:22 left   See you.\n"
       "2023-11-16 11:14:22 screen [the end]\n"
       "stopped at node 17 (chapterend): the end of the story\n"},
      {"types", {}, "en", PlayEngine::EXIT_DEAD_END, nullptr},
  };
  for (const Case& c : cases) {
    PlayEngine::Result result = play(c.story, c.choices, c.language);
    EXPECT_EQ(result.code, c.code) << c.story;
    if (c.transcript) {
      EXPECT_EQ(printed(result), c.transcript) << c.story;
    }
  }
  // The "types" case above has no transcript, so its stop line is checked here: this dead end has
  // another reason than missing successors.
  EXPECT_EQ(play("types", {}).last,
            "stopped at node 79 (textstatus): a dead end (a textstatus node is never passed)");
}

TEST(PlayEngine, TheSameSeedPlaysTheSameWay) {
  // The list answers only the first of the two decisions on this path; the second is left to the
  // seed.
  const PlayEngine::Result first = play("branches", {2}, "en", 7);
  const PlayEngine::Result again = play("branches", {2}, "en", 7);
  EXPECT_EQ(printed(first), printed(again));
  // The list comes first: the first answer is "No" whatever the seed draws.
  ASSERT_GE(first.transcript.size(), 3u);
  // Entries 0 and 1 are the "Connected" screen and the question, so the answer is entry 2.
  EXPECT_EQ(first.transcript[2].text, "No");
}

// The play tool capitalised only ASCII letters, so its transcripts differed from the game's
// for a name like this one.
TEST(PlayEngine, ATypedNameIsCapitalisedAsTheGameDoesIt) {
  const std::string shipped = std::string(VEDRA_TEST_ASSETS_DIR) + "/db/TorviaDB.db";
  if (!std::filesystem::exists(shipped)) GTEST_SKIP() << "no shipped database built";
  PlayEngine::Options options;
  options.database = shipped;
  options.key = DEFAULT_DB_PASS;
  options.language = "en";
  // Two words, so the capital is checked both on a letter outside ASCII and after a space.
  options.inputs = {"über alles"};
  const std::string transcript = printed(PlayEngine::run(options));
  EXPECT_NE(transcript.find("Über Alles"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("über alles"), std::string::npos);
}

TEST(PlayEngine, SaysWhatIsWrongWithTheCommand) {
  // The list is checked against the story only when play reaches the decision: 3 is a valid
  // number, but node 41 has two answers.
  const PlayEngine::Result wrong = play("branches", {3});
  EXPECT_EQ(wrong.code, PlayEngine::EXIT_USAGE);
  EXPECT_EQ(wrong.last,
            "stopped at node 41 (decision): choice 1 is 3, but decision node 41 offers only 2");
  const PlayEngine::Result missing = play("no_such_story", {});
  EXPECT_EQ(missing.code, PlayEngine::EXIT_NO_STORY);
  EXPECT_EQ(PlayEngine::parseChoices("1,2,1"), (std::vector<int>{1, 2, 1}));
  // Empty text is a valid list with no choices, unlike the malformed ones below, which give no
  // value at all.
  EXPECT_EQ(PlayEngine::parseChoices(""), std::vector<int>{});
  for (const char* bad : {"1,,2", "0", "-1", "a", "1;2", "1234567"}) {
    EXPECT_FALSE(PlayEngine::parseChoices(bad).has_value()) << bad;
  }
}

// The subcommand of vedra-story, as authors run it.
TEST(PlayEngine, RunsAsTheStoryToolsPlayCommand) {
  struct Case {
    std::string arguments;
    int code;
    const char* lastLine;
  };
  // The exit codes are 0 for an end, 1 for a dead end and 2 for wrong arguments; an empty lastLine
  // means the output isn't compared.
  const std::vector<Case> cases = {
      {"--choices 2,2 --lang en", 0, "stopped at node 2430 (gameover): game over"},
      {"--choices 1,1", 1, "stopped at node 52 (text): a dead end (it has no successors)"},
      {"--choices 1,x", 2, ""},
      {"--lang fr", 2, ""},
  };
  for (const Case& c : cases) {
    const std::string command = std::string(VEDRA_STORY_BIN) + " play " + story("branches") + " " +
                                c.arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    // pclose waits for the command and returns a wait status, not the exit code, hence WEXITSTATUS
    // below. The loop has read to end of file first, so the command is never cut off while
    // writing.
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.arguments;
    if (*c.lastLine) {
      ASSERT_FALSE(out.empty()) << c.arguments;
      // Drops the final newline, then keeps what follows the last one left. With a single line
      // rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
      std::string last = out.substr(0, out.size() - 1);
      last = last.substr(last.rfind('\n') + 1);
      EXPECT_EQ(last, c.lastLine) << c.arguments;
    }
  }
}

// The countdown of a long wait ticks every second; the simulated clock jumps over those ticks,
// so a year's wait ends like a minute's instead of running out of steps.
TEST(PlayEngine, AWaitOfAYearEndsInAsFewStepsAsAMinute) {
  const PlayEngine::Result year = play("longwait", {2});
  EXPECT_EQ(year.code, PlayEngine::EXIT_END) << year.last;
  const PlayEngine::Result minute = play("longwait", {1});
  EXPECT_EQ(minute.code, PlayEngine::EXIT_END) << minute.last;
  // One step per tick would cost the year over 31 million steps (365 * 86400); two more than the
  // minute is all it may take.
  EXPECT_LE(year.steps, minute.steps + 2);
  ASSERT_GE(year.transcript.size(), 2u);
  // Due a year (365 days) and the writing time after the answer.
  const auto& last = year.transcript[year.transcript.size() - 2];
  EXPECT_EQ(last.text, "A year later.");
  // The 365 days span 29 February 2024, so the date is 13 November and not the 14th.
  EXPECT_EQ(PlayEngine::formatTime(last.epochMs).substr(0, 10), "2024-11-13");
}

TEST(PlayEngine, TapsTheChapter29ScreenToPlayTheChapterAgain) {
  PlayEngine::Options options;
  options.database = story("branches");
  options.key = DEFAULT_DB_PASS;
  options.language = "en";
  options.choices = {2, 2};
  // Two restarts make three passes through the chapter: the first play and one after each tap. The
  // third game over finds no restart left and ends the run.
  options.restarts29 = 2;
  const PlayEngine::Result result = PlayEngine::run(options);
  EXPECT_EQ(result.code, PlayEngine::EXIT_END);
  int overs = 0, restarts = 0, again = 0;
  for (const auto& line : result.transcript) {
    // Each comparison adds 1 when it holds and 0 otherwise.
    overs += line.text == "[game over]";
    restarts += line.side == "restart";
    again += line.text == "Once more.";
  }
  EXPECT_EQ(overs, 3);
  EXPECT_EQ(restarts, 2);
  EXPECT_EQ(again, 3);  // the chapter from its restart node each time
  EXPECT_EQ(result.last, "stopped at node 2430 (gameover): game over");
}

}  // namespace
}  // namespace vedra::play
