#pragma once
// Playtests a story many times over and says what play reaches: seeded random play-throughs
// (each thread with its own walk), or every option of every decision and every value a
// condition tests for an input, sharing the work of common beginnings (a point of the story
// reached again with the same variables is explored once). The result names every end with how
// many plays reached it, the shortest answers that get there and the busy waits on the way.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "StoryGraph.h"
#include "StoryWalk.h"

namespace vedra::story {

struct CoverResult {
  enum class EndKind { End, GameOver, DeadEnd, Loop };
  struct End {
    EndKind kind = EndKind::End;
    const StoryGraph::Node* node = nullptr;
    std::string why;                          // dead ends and loops
    double reached = 0;                       // runs (random) or paths (every)
    std::vector<StoryWalk::Choice> shortest;  // the fewest answers that reach it
    std::map<int64_t, double> waits;          // whole seconds of busy waits -> runs or paths
    std::map<int64_t, double> coins;          // Skipcoins to skip all of them -> runs or paths
    int64_t longestWaitMs = 0;
    int64_t shortestWaitMs = -1;

    int64_t medianWaitSeconds() const;
    int64_t medianCoins() const;
    int64_t mostCoins() const;
  };

  std::string mode;  // "random" or "every"
  bool closedGameOvers = false;
  uint64_t seed = 0;  // random
  int runs = 0;       // random: plays; every: points explored
  double paths = 0;   // every: distinct ways through the story
  int threads = 1;
  double seconds = 0;               // how long the cover took
  std::vector<double> hits;         // by node index: runs that reached it (every: 1 or 0)
  std::map<int64_t, double> taken;  // decision id -> runs that took it
  std::vector<End> ends;            // ordered: ends, game overs, dead ends, loops; then by node id

  bool complete() const;  // no dead end, no loop, every end of the story reached
  std::vector<const StoryGraph::Node*> unreachedEnds(const StoryGraph& graph) const;
};

class StoryCover {
 public:
  struct Options {
    int restarts = 1;             // how often a run presses the chapter-29 restart
    int threads = 0;              // random: 0 takes the machine's cores
    bool closeGameOvers = false;  // a game over's screen is closed and the story goes on
  };
  StoryCover(const StoryGraph& graph, Options options) : graph_(graph), options_(options) {}

  CoverResult random(int runs, uint64_t seed) const;
  CoverResult every() const;

  // One seeded random play-through: the answers it gave and where it stopped.
  std::vector<StoryWalk::Choice> randomRun(uint64_t seed, StoryWalk::Stop* stop) const;

 private:
  const StoryGraph& graph_;
  Options options_;
};

// "1,2,1" with the typed texts and restarts it needs, the form `play` takes.
std::string playArguments(const std::vector<StoryWalk::Choice>& choices);

}  // namespace vedra::story
