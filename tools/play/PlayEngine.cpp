/*
 * Plays a story on a private copy of its database and reports where and why it came to rest. run()
 * builds a world on a manual clock, gives each new set of views the policies that answer from the
 * options, and then jumps from timer to timer. The play ends on a choice that doesn't fit, the end
 * screen, a game over it may not pass, too many steps, or when no timer is left. The exit code and
 * the last line are then worked out from the state the world was left in.
 */
#include "PlayEngine.h"

#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "StoryWorld.h"
#include "control/Autoplay.h"
#include "control/MainController.h"
#include "model/NodesModel.h"

namespace vedra::play {
namespace {

// A private copy of the story: the play changes the node rows as a game does.
class Scratch {
 public:
  Scratch() {
    std::random_device random;
    // Process id and a random number together keep plays that run side by side out of each other's
    // directory.
    path_ = std::filesystem::temp_directory_path() /
            ("vedra-play-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    // The overload with an error code is used because a destructor must not throw; a directory
    // that can't be removed is left behind.
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string why(const NodePtr& node) {
  if (!node) return "no node is current";
  if (node->is(Node::TEXTSTATUS)) return "a textstatus node is never passed";
  if (node->children().empty()) return "it has no successors";
  return "nothing moves the story on from there";
}

}  // namespace

// An empty text gives an empty list, and "1," reads as {1}, since nothing follows the last comma.
// "1,,2", "0", "-1" and "1, 2" are malformed.
std::optional<std::vector<int>> PlayEngine::parseChoices(const std::string& text) {
  std::vector<int> choices;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    // At most six digits, so the largest value is 999999 and stoi can't overflow.
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos ||
        item.size() > 6) {
      return std::nullopt;
    }
    choices.push_back(std::stoi(item));
    if (choices.back() < 1) return std::nullopt;
  }
  return choices;
}

PlayEngine::Result PlayEngine::run(const Options& options) {
  Result result;
  if (!std::filesystem::exists(options.database)) {
    result.code = EXIT_NO_STORY;
    result.last = "no story database at " + options.database;
    return result;
  }
  // Declared before the world and so destroyed after it: the database is let go before its
  // directory is deleted.
  Scratch scratch;
  auto clock = std::make_shared<fw::ManualClock>(options.startEpochMs, 0);
  StoryWorld::Options worldOptions;
  worldOptions.shippedFile = options.database;
  worldOptions.workingFile = scratch.file("play.db");
  worldOptions.key = options.key;
  if (!options.language.empty()) worldOptions.settings["language"] = options.language;
  StoryWorld world(clock, worldOptions);
  if (!world.load()) {
    result.code = EXIT_NO_STORY;
    result.last = "the story database cannot be read: " + options.database;
    return result;
  }

  // One sequence of draws for everything random in the play: the same seed, the same play.
  const uint64_t seed = options.seed.value_or(1);
  MainController::seedRandom(seed);
  std::mt19937_64 random(seed);
  // The counters live outside the hook because it runs again for the views made by a reload; kept
  // inside, the lists would start over in the middle of the story.
  size_t decisionsTaken = 0;
  size_t inputsTyped = 0;
  std::string usageError;
  world.onViewsCreated = [&](HeadlessViews& views) {
    views.seed(seed);
    views.transcribeOffers = true;
    views.typedName = options.name;
    views.nextInput = [&]() -> std::string {
      return inputsTyped < options.inputs.size() ? options.inputs[inputsTyped++] : options.name;
    };
    views.chooseDecision = [&](const NodeList& offered) -> size_t {
      const size_t index = decisionsTaken++;
      // Ids come first, then numbers by the same index, then chance or the first decision. With
      // two ids and five numbers, the third decision takes the third number.
      if (index < options.choiceIds.size()) {
        for (size_t i = 0; i < offered.size(); ++i) {
          if (offered[i]->id == options.choiceIds[index]) return i;
        }
        usageError = "decision " + std::to_string(index + 1) + " should be node " +
                     std::to_string(options.choiceIds[index]) + ", which decision node " +
                     std::to_string(offered.front()->id) + " does not offer";
        // Some index has to be returned, so the first decision is taken, but the loop in run()
        // sees the message and stops before another timer fires.
        return 0;
      }
      if (index < options.choices.size()) {
        const size_t choice = static_cast<size_t>(options.choices[index]);
        if (choice > offered.size()) {
          usageError = "choice " + std::to_string(index + 1) + " is " + std::to_string(choice) +
                       ", but decision node " + std::to_string(offered.front()->id) +
                       " offers only " + std::to_string(offered.size());
          return 0;
        }
        // Choices count from 1: of two offered, 2 is index 1 and 3 is a usage error.
        return choice - 1;
      }
      // Tests the option and not the local seed, which is 1 when none was given; without a seed
      // the first decision is taken.
      if (options.seed) return std::uniform_int_distribution<size_t>(0, offered.size() - 1)(random);
      return 0;
    };
  };
  world.startGame();
  world.settle();

  int64_t steps = 0;
  int restarts = 0;
  while (usageError.empty() && !world.endScreenShown()) {
    // Restarting or closing a screen just arms a timer, so the round goes on to the jump below,
    // which is what carries it out.
    if (NodePtr over = world.gameOverShown()) {
      if (over->chapter_id == 29) {
        if (restarts >= options.restarts29) break;
        ++restarts;
        world.restartChapter29();
      } else if (options.closeGameOvers && !over->children().empty()) {
        world.closeGameOver();
      } else {
        break;
      }
    }
    // Counted before the jump, so steps ends above maxSteps only when the limit was hit, and the
    // result below tells a loop from a dead end by that. With a limit of 3, three jumps are made
    // and the fourth round stops.
    if (++steps > options.maxSteps) break;
    if (!world.advanceToNextTimer()) break;
  }

  for (const auto& line : world.transcript()) {
    result.transcript.push_back({line.epochMs, line.side, line.text});
  }
  result.steps = steps;
  NodesModel* nodes = world.nodes();
  NodePtr current =
      nodes && !nodes->currentNodes().empty() ? nodes->currentNodes().front() : nullptr;
  result.stoppedAt = current ? current->id : 0;
  const std::string at =
      current ? "node " + std::to_string(current->id) + " (" + current->type + ")" : "no node";
  // A wrong choice comes first: the play went on with a substitute for it, so whatever it reached
  // is not what was asked for.
  if (!usageError.empty()) {
    result.code = EXIT_USAGE;
    result.last = "stopped at " + at + ": " + usageError;
  } else if (world.endScreenShown()) {
    result.code = EXIT_END;
    result.last = "stopped at " + at + ": the end of the story";
  } else if (NodePtr over = world.gameOverShown()) {
    result.code = EXIT_END;
    // The game over node replaces the current node as the place reported.
    result.stoppedAt = over->id;
    result.last = "stopped at node " + std::to_string(over->id) + " (gameover): game over";
  } else if (steps > options.maxSteps) {
    result.code = EXIT_DEAD_END;
    result.last = "stopped at " + at + ": still going after " + std::to_string(options.maxSteps) +
                  " timers; the story seems to loop";
  } else {
    result.code = EXIT_DEAD_END;
    result.last = "stopped at " + at + ": a dead end (" + why(current) + ")";
  }
  return result;
}

std::string PlayEngine::formatTime(int64_t epochMs) {
  return Autoplay::formatTime(epochMs);
}

void PlayEngine::print(const Result& result, std::ostream& out) {
  for (const Line& line : result.transcript) {
    out << Autoplay::formatLine(line.epochMs, line.side, line.text) << "\n";
  }
  out << result.last << "\n";
}

}  // namespace vedra::play
