#pragma once
// Plays a compiled story from its start to where it stops, headless and in simulated time: the
// real engine in a StoryWorld whose clock jumps to each next deadline, decisions answered from
// a list (then at random with a seed, or the first), a fixed name typed for inputs. The result
// is a transcript, one line per node shown, and a last line naming the node it stopped at.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vedra::play {

class PlayEngine {
 public:
  enum ExitCode {
    EXIT_END = 0,       // the story's end, or a game over
    EXIT_DEAD_END = 1,  // the story rests at a node that is not an end
    EXIT_USAGE = 2,     // a wrong choice number or option
    EXIT_NO_STORY = 3,  // the database cannot be opened or read
  };

  struct Options {
    std::string database;      // compiled story; never changed (a copy is played)
    std::string key;           // the database key (16 characters)
    std::vector<int> choices;  // 1-based, one per decision, in order
    // Instead of choices: the node to pick at each decision, by id (a play-through of a known
    // path); a decision that does not offer it stops the play as a usage error.
    std::vector<int64_t> choiceIds;
    std::vector<std::string> inputs;           // typed into the name inputs in order, then name
    std::optional<uint64_t> seed;              // decisions after the list: at random with this seed
    std::string language;                      // "de" or "en"; empty: the database's
    std::string name = "Alex";                 // typed for every name input
    int64_t startEpochMs = 1'700'000'000'000;  // the device clock at the start
    int64_t maxSteps = 200000;                 // timers fired before giving up (a story that loops)
    int restarts29 = 0;  // times the chapter-29 game-over screen is tapped to restart the chapter
    // Every other game-over screen is closed as a player would: the story goes on with the node
    // after it. Off: a game over ends the play.
    bool closeGameOvers = false;
  };

  struct Line {
    int64_t epochMs = 0;
    std::string side;
    std::string text;
  };

  struct Result {
    ExitCode code = EXIT_END;
    std::vector<Line> transcript;
    std::string last;  // "stopped at node ...: why"
    int64_t stoppedAt = 0;
    int64_t steps = 0;  // jumps of the simulated clock it took
  };

  static Result run(const Options& options);
  // "2023-11-14 22:13:20 left   Hallo" and the last line.
  static void print(const Result& result, std::ostream& out);
  static std::string formatTime(int64_t epochMs);
  // "1,2,1" -> {1, 2, 1}; nullopt when malformed.
  static std::optional<std::vector<int>> parseChoices(const std::string& text);
};

}  // namespace vedra::play
