#pragma once
// The game's walk through a story, without a database, a clock or views: the same rules as the
// node model and the chat controller (successors in id order, the first condition that holds,
// chapter ends passed at once, a text-status node resting, the chapter-29 restart), applied to a
// StoryGraph in memory, so author tools can play a story thousands of times a second. A walk
// stops where the player has to act (a decision, a name or code input) or where the story ends;
// the caller answers and the walk goes on. One StoryWalk per thread; the graph is shared.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StoryGraph.h"

namespace vedra::story {

class StoryWalk {
 public:
  using Node = StoryGraph::Node;
  static constexpr int64_t REWIND_NODE_ID = 2429;  // where a restarted chapter 29 begins
  static constexpr int64_t RESTART_CHAPTER = 29;

  enum class StopKind { Decision, Input, End, GameOver, DeadEnd, Loop };
  struct Stop {
    StopKind kind = StopKind::DeadEnd;
    const Node* node = nullptr;        // the decision set's first, the input, the end...
    std::vector<const Node*> options;  // the decisions offered
    std::string why;                   // for dead ends
    bool restartable() const {
      return kind == StopKind::GameOver && node && node->chapter == RESTART_CHAPTER;
    }
    // A game over whose screen the player closes to go on with the nodes after it.
    bool closable() const {
      return kind == StopKind::GameOver && node && !restartable() && !node->children.empty();
    }
  };

  // What the player did, in order: the n-th decision option (1-based), a typed text, a restart,
  // a game-over screen closed.
  struct Choice {
    enum class Kind { Decision, Input, Restart, Close };
    Kind kind = Kind::Decision;
    int64_t node = 0;  // the decision taken, the input node, the game over
    int index = 0;     // 1-based option of a decision
    std::string typed;
  };

  struct State {
    std::vector<nlohmann::json> values;  // by index into the graph's variables
    std::vector<bool> typed;             // an input has set this variable
    std::vector<int64_t> current;        // the current set
    int restarts = 0;
    // Accumulated along the way (not part of where the story stands).
    int64_t waitMs = 0;  // busy waits the player sat through
    int64_t coins = 0;   // Skipcoins that skipping each of them would have cost
    int waits = 0;
    // The key of where the story stands: the current set, the variables, the restarts.
    std::string key() const;
  };

  // Called as the walk goes: a node reached (played, or offered as a decision), a condition set
  // of which several tests hold, a text shown that quotes an input no input has set yet.
  struct Hooks {
    std::function<void(const Node&)> reached;
    std::function<void(const std::vector<const Node*>& set,
                       const std::vector<const Node*>& holding)>
        overlapping;
    std::function<void(const Node& node, const std::string& variable)> quotedBeforeSet;
  };

  StoryWalk(const StoryGraph& graph, Hooks hooks = {});

  // A new game: the start node played up to the first stop.
  State newGame() const;
  Stop start(State& state) const;
  // Answers a Decision stop with the option's index (0-based), an Input stop with a text (the
  // game capitalises it first), a restartable GameOver with the restart.
  Stop choose(State& state, const Stop& stop, size_t option) const;
  Stop type(State& state, const Stop& stop, const std::string& text) const;
  Stop restart(State& state) const;
  // Closes a closable GameOver: the story goes on with the nodes after it.
  Stop close(State& state, const Stop& stop) const;

  // What a play tries for an input: the values the story's conditions test the variable
  // against (so each branch can be taken) and one they do not ("Alex").
  const std::vector<std::string>& candidates(const Node& input) const;
  int variableIndex(const nlohmann::json& id) const;
  const StoryGraph& graph() const { return graph_; }

 private:
  Stop enter(State& state, std::vector<const Node*> set, const Node* passed) const;
  void reach(const Node& node) const;
  void quoteCheck(const State& state, const Node& node) const;
  bool holds(const State& state, const Node& condition) const;
  void addWait(State& state, const Node& node) const;

  const StoryGraph& graph_;
  Hooks hooks_;
  std::vector<std::vector<std::string>> candidates_;  // by variable index
  std::vector<std::string> defaultCandidates_;
  std::vector<bool> isInput_;
};

}  // namespace vedra::story
