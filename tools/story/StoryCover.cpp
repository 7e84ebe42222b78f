/*
 * Plays a story graph through StoryWalk and gathers where the plays stop into one table keyed by
 * kind of end and node. The random cover splits its runs among threads that each fill a private
 * part, and the parts are merged after the join. The exhaustive cover recurses from stop to stop,
 * remembers what lies beyond each one, and shifts those findings by the waits, coins and answer
 * that lead there. Both use the same merge and the same final sort, so their results have one
 * form.
 */
#include "StoryCover.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace vedra::story {
namespace {

using Choice = StoryWalk::Choice;
using Stop = StoryWalk::Stop;
using StopKind = StoryWalk::StopKind;
using EndKind = CoverResult::EndKind;

// A run that keeps answering without reaching an end is going round in a circle.
constexpr int MAX_CHOICES = 20000;

// Kinds without a case of their own count as dead ends. Callers handle decisions and inputs first,
// so those don't get here as findings.
EndKind endKind(StopKind kind) {
  switch (kind) {
    case StopKind::End:
      return EndKind::End;
    case StopKind::GameOver:
      return EndKind::GameOver;
    case StopKind::Loop:
      return EndKind::Loop;
    default:
      return EndKind::DeadEnd;
  }
}

using EndKey = std::pair<int, int64_t>;  // kind, node id
const EndKey TERMINAL{-1, 0};            // not an end: the count of plays that stop

// Stops without a node share id 0. One node can have several entries if plays stop there in
// different ways.
EndKey keyOf(const Stop& stop) {
  return {static_cast<int>(endKind(stop.kind)), stop.node ? stop.node->id : 0};
}

// Weighted lower median: the first value at which the running count reaches half the total. For
// {2:1, 5:1, 9:2} the total is 4 and the count reaches 2 at value 5, so 5 is returned. An empty
// histogram gives 0.
int64_t medianOf(const std::map<int64_t, double>& histogram) {
  double total = 0;
  for (const auto& [value, count] : histogram) total += count;
  double seen = 0;
  for (const auto& [value, count] : histogram) {
    seen += count;
    if (seen * 2 >= total) return value;
  }
  return 0;
}

// Moves each value by the shift and leaves its count alone: {3:2} with a shift of 4 adds 2 to the
// entry for 7.
void addInto(std::map<int64_t, double>& into, const std::map<int64_t, double>& from,
             int64_t shift) {
  for (const auto& [value, count] : from) into[value + shift] += count;
}

// Folds one finding into the table of ends, keeping the fewest answers that reach it.
void note(std::map<EndKey, CoverResult::End>& ends, const Stop& stop, const StoryWalk::State& state,
          const std::vector<Choice>& choices) {
  CoverResult::End& end = ends[keyOf(stop)];
  // A count of zero means the lookup has just created the entry. Later findings replace the
  // answers only when strictly shorter, so the first of equal length stays.
  if (end.reached == 0) {
    end.kind = endKind(stop.kind);
    end.node = stop.node;
    end.why = stop.why;
    end.shortest = choices;
  } else if (choices.size() < end.shortest.size()) {
    end.shortest = choices;
  }
  end.reached += 1;
  // Waits are grouped by whole seconds, rounded down: 2999 ms goes under 2. The longest and
  // shortest waits keep their milliseconds.
  end.waits[state.waitMs / 1000] += 1;
  end.coins[state.coins] += 1;
  end.longestWaitMs = std::max(end.longestWaitMs, state.waitMs);
  if (end.shortestWaitMs < 0 || state.waitMs < end.shortestWaitMs)
    end.shortestWaitMs = state.waitMs;
}

// Adds findings measured from a later point to a table measured from an earlier one. The wait, the
// coins and the optional first answer describe the step between the two. A finding with one answer
// and a 5 s wait, merged over a 2000 ms step with an answer, becomes two answers and 7 s.
void mergeEnds(std::map<EndKey, CoverResult::End>& into,
               const std::map<EndKey, CoverResult::End>& from, int64_t waitMs, int64_t coins,
               const Choice* first) {
  for (const auto& [key, end] : from) {
    CoverResult::End& target = into[key];
    const size_t length = end.shortest.size() + (first ? 1 : 0);
    if (target.reached == 0 || length < target.shortest.size()) {
      std::vector<Choice> shortest;
      if (first) shortest.push_back(*first);
      shortest.insert(shortest.end(), end.shortest.begin(), end.shortest.end());
      target.shortest = std::move(shortest);
    }
    // Must run before the count is raised, since a zero count marks a new target. It also replaces
    // the initial -1 of the shortest wait, which would otherwise win the minimum below.
    if (target.reached == 0) {
      target.kind = end.kind;
      target.node = end.node;
      target.why = end.why;
      target.shortestWaitMs = end.shortestWaitMs + waitMs;
    }
    target.reached += end.reached;
    addInto(target.waits, end.waits, waitMs / 1000);
    addInto(target.coins, end.coins, coins);
    target.longestWaitMs = std::max(target.longestWaitMs, end.longestWaitMs + waitMs);
    target.shortestWaitMs = std::min(target.shortestWaitMs, end.shortestWaitMs + waitMs);
  }
}

// Moves the entries out of the map, so the caller must be done with it. The order follows the
// declaration order of EndKind, then the node id.
void finish(CoverResult& result, std::map<EndKey, CoverResult::End>& ends) {
  for (auto& [key, end] : ends) result.ends.push_back(std::move(end));
  std::sort(result.ends.begin(), result.ends.end(), [](const auto& a, const auto& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return (a.node ? a.node->id : 0) < (b.node ? b.node->id : 0);
  });
}

}  // namespace

int64_t CoverResult::End::medianWaitSeconds() const {
  return medianOf(waits);
}

int64_t CoverResult::End::medianCoins() const {
  return medianOf(coins);
}

int64_t CoverResult::End::mostCoins() const {
  // The map is sorted by coins, so its last key is the largest.
  return coins.empty() ? 0 : coins.rbegin()->first;
}

// The hits are looked up by node index, so the graph must be the one this result was made from.
std::vector<const StoryGraph::Node*> CoverResult::unreachedEnds(const StoryGraph& graph) const {
  std::vector<const StoryGraph::Node*> missing;
  for (const StoryGraph::Node* node : graph.order) {
    if (graph.isEnd(*node) && hits[node->index] == 0) missing.push_back(node);
  }
  return missing;
}

bool CoverResult::complete() const {
  for (const End& end : ends) {
    if (end.kind == EndKind::DeadEnd || end.kind == EndKind::Loop) return false;
  }
  return true;
}

// The same seed on the same graph and options gives the same answers. The run stops where no
// question is left and no restart or close applies, or after MAX_CHOICES answers.
std::vector<Choice> StoryCover::randomRun(uint64_t seed, Stop* last) const {
  StoryWalk walk(graph_);
  std::mt19937_64 random(seed);
  StoryWalk::State state = walk.newGame();
  Stop stop = walk.start(state);
  std::vector<Choice> choices;
  while (choices.size() < MAX_CHOICES) {
    if (stop.kind == StopKind::Decision) {
      // Both bounds of the distribution are inclusive, hence the minus one, which needs at least
      // one option. The recorded index counts from 1, while the walk takes the pick from 0.
      const size_t pick = std::uniform_int_distribution<size_t>(0, stop.options.size() - 1)(random);
      choices.push_back(
          {Choice::Kind::Decision, stop.options[pick]->id, static_cast<int>(pick) + 1, {}});
      stop = walk.choose(state, stop, pick);
    } else if (stop.kind == StopKind::Input) {
      const auto& candidates = walk.candidates(*stop.node);
      const std::string& typed =
          candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random)];
      choices.push_back({Choice::Kind::Input, stop.node->id, 0, typed});
      stop = walk.type(state, stop, typed);
    } else if (stop.restartable() && state.restarts < options_.restarts) {
      choices.push_back({Choice::Kind::Restart, stop.node->id, 0, {}});
      stop = walk.restart(state);
    } else if (options_.closeGameOvers && stop.closable()) {
      choices.push_back({Choice::Kind::Close, stop.node->id, 0, {}});
      stop = walk.close(state, stop);
    } else {
      break;
    }
  }
  if (last) *last = stop;
  return choices;
}

CoverResult StoryCover::random(int runs, uint64_t seed) const {
  const auto started = std::chrono::steady_clock::now();
  CoverResult result;
  result.mode = "random";
  result.closedGameOvers = options_.closeGameOvers;
  result.seed = seed;
  result.runs = runs;
  // The hardware query may return 0 when the number of cores is unknown, so at least one thread is
  // taken.
  int threads = options_.threads > 0
                    ? options_.threads
                    : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // No more threads than runs, but still one when there are no runs, because the calling thread
  // always works on part 0.
  threads = std::max(1, std::min(threads, runs));
  result.threads = threads;

  struct Part {
    std::vector<double> hits;
    std::map<int64_t, double> taken;
    std::map<EndKey, CoverResult::End> ends;
  };
  // Sized before the threads start and not resized afterwards. Each thread writes only to its own
  // element, so no lock is needed.
  std::vector<Part> parts(static_cast<size_t>(threads));
  auto work = [&](int thread) {
    Part& part = parts[static_cast<size_t>(thread)];
    part.hits.assign(graph_.order.size(), 0);
    // Holds, for each node, the last run that counted it, so a node passed twice in one play
    // counts once and nothing is cleared between plays. The hook reads `run` by reference, which
    // is why the loop below reuses that variable.
    std::vector<int> seenIn(graph_.order.size(), -1);
    int run = 0;
    StoryWalk::Hooks hooks;
    hooks.reached = [&](const StoryGraph::Node& node) {
      if (seenIn[node.index] != run) {
        seenIn[node.index] = run;
        part.hits[node.index] += 1;
      }
    };
    StoryWalk walk(graph_, hooks);
    // Neighbouring parts share a boundary, so no run is lost or doubled: 10 runs on 3 threads give
    // 0-3, 3-6 and 6-10, with the upper bound left out. The product is 64 bits wide to avoid
    // overflow.
    const int from = static_cast<int>(static_cast<int64_t>(runs) * thread / threads);
    const int to = static_cast<int>(static_cast<int64_t>(runs) * (thread + 1) / threads);
    for (run = from; run < to; ++run) {
      // Seeded from the run's number, not the thread's, so a run plays the same however many
      // threads share the work.
      std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(run));
      StoryWalk::State state = walk.newGame();
      Stop stop = walk.start(state);
      std::vector<Choice> choices;
      std::unordered_set<int64_t> taken;
      for (;;) {
        if (choices.size() >= MAX_CHOICES) {
          stop = {StopKind::Loop, stop.node, {}, "the answers go round in a circle"};
          note(part.ends, stop, state, choices);
          break;
        }
        if (stop.kind == StopKind::Decision) {
          const size_t pick =
              std::uniform_int_distribution<size_t>(0, stop.options.size() - 1)(random);
          const int64_t id = stop.options[pick]->id;
          // The set belongs to one play, so a decision taken again after a restart or in a circle
          // still counts once for that run.
          if (taken.insert(id).second) part.taken[id] += 1;
          choices.push_back({Choice::Kind::Decision, id, static_cast<int>(pick) + 1, {}});
          stop = walk.choose(state, stop, pick);
        } else if (stop.kind == StopKind::Input) {
          const auto& candidates = walk.candidates(*stop.node);
          const std::string& typed =
              candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random)];
          choices.push_back({Choice::Kind::Input, stop.node->id, 0, typed});
          stop = walk.type(state, stop, typed);
        } else {
          // Noted before any close or restart, so one play can add several findings: the stops it
          // went on from as well as its last.
          note(part.ends, stop, state, choices);
          if (options_.closeGameOvers && stop.closable()) {
            choices.push_back({Choice::Kind::Close, stop.node->id, 0, {}});
            stop = walk.close(state, stop);
            continue;
          }
          if (!stop.restartable() || state.restarts >= options_.restarts) break;
          choices.push_back({Choice::Kind::Restart, stop.node->id, 0, {}});
          stop = walk.restart(state);
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& thread : pool) thread.join();

  result.hits.assign(graph_.order.size(), 0);
  std::map<EndKey, CoverResult::End> ends;
  for (const Part& part : parts) {  // in run order, so ties keep the earliest run
    for (size_t i = 0; i < part.hits.size(); ++i) result.hits[i] += part.hits[i];
    for (const auto& [id, count] : part.taken) result.taken[id] += count;
    // The parts already measure from the start of a play, so there is no shift and no leading
    // answer.
    mergeEnds(ends, part.ends, 0, 0, nullptr);
  }
  finish(result, ends);
  result.paths = runs;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

// Explores depth first. The walk's hook marks nodes in the result directly, which works without
// locks because everything runs on the calling thread.
CoverResult StoryCover::every() const {
  const auto started = std::chrono::steady_clock::now();
  CoverResult result;
  result.mode = "every";
  result.closedGameOvers = options_.closeGameOvers;
  result.hits.assign(graph_.order.size(), 0);
  StoryWalk::Hooks hooks;
  hooks.reached = [&](const StoryGraph::Node& node) { result.hits[node.index] = 1; };
  StoryWalk walk(graph_, hooks);

  using Ends = std::map<EndKey, CoverResult::End>;
  // The recursion hands out references into this map while adding to it. An unordered_map keeps
  // its elements in place when it grows, so they stay valid.
  std::unordered_map<std::string, Ends> memo;
  std::unordered_set<std::string> onPath;
  const std::vector<Choice> none;
  const StoryWalk::State zero;  // waits and coins of a finding are counted from where it stands

  // What lies beyond a stop: every end it leads to, with its waits counted from here.
  std::function<const Ends&(const StoryWalk::State&, const Stop&)> explore =
      [&](const StoryWalk::State& at, const Stop& stop) -> const Ends& {
    const std::string key = at.key() + "#" + std::to_string(stop.node ? stop.node->id : 0) + "#" +
                            std::to_string(static_cast<int>(stop.kind));
    auto found = memo.find(key);
    if (found != memo.end()) return found->second;
    static const Ends circle;
    if (!onPath.insert(key).second) return circle;  // back where this path already stood
    Ends ends;
    // Takes one answer on a copy of the state with its waits and coins set to zero. After the step
    // they hold just what that step cost, which is the shift for everything found beyond it.
    auto follow = [&](const Choice& choice, const std::function<Stop(StoryWalk::State&)>& go) {
      StoryWalk::State next = at;
      next.waitMs = 0;
      next.coins = 0;
      const Stop after = go(next);
      const StoryWalk::State from = next;
      mergeEnds(ends, explore(from, after), from.waitMs, from.coins, &choice);
    };
    if (stop.kind == StopKind::Decision) {
      for (size_t i = 0; i < stop.options.size(); ++i) {
        result.taken[stop.options[i]->id] = 1;
        // The lambda refers to the loop variable, which is fine because it is called before this
        // call returns.
        follow({Choice::Kind::Decision, stop.options[i]->id, static_cast<int>(i) + 1, {}},
               [&](StoryWalk::State& s) { return walk.choose(s, stop, i); });
      }
    } else if (stop.kind == StopKind::Input) {
      for (const std::string& typed : walk.candidates(*stop.node)) {
        follow({Choice::Kind::Input, stop.node->id, 0, typed},
               [&](StoryWalk::State& s) { return walk.type(s, stop, typed); });
      }
    } else {
      // Recorded with a zero state and no answers: the finding lies right here, and each caller
      // adds its own step on the way back.
      note(ends, stop, zero, none);
      if (options_.closeGameOvers && stop.closable()) {
        follow({Choice::Kind::Close, stop.node->id, 0, {}},
               [&](StoryWalk::State& s) { return walk.close(s, stop); });
      } else if (stop.restartable() && at.restarts < options_.restarts) {
        follow({Choice::Kind::Restart, stop.node->id, 0, {}},
               [&](StoryWalk::State& s) { return walk.restart(s); });
      } else {
        // Merging adds these counts up through remembered points too. Two decisions in a row with
        // two options each, meeting in between, give 2 * 2 = 4 ways although the second is
        // explored once.
        ends[TERMINAL].reached += 1;  // counts the ways through to the end of a play
      }
    }
    onPath.erase(key);
    return memo.emplace(key, std::move(ends)).first->second;
  };

  StoryWalk::State state = walk.newGame();
  const Stop first = walk.start(state);
  Ends ends;
  // The opening may already cost waits and coins before the first stop, so they are added here,
  // without an answer.
  mergeEnds(ends, explore(state, first), state.waitMs, state.coins, nullptr);
  result.runs = static_cast<int>(memo.size());
  result.paths = ends[TERMINAL].reached;
  // Read above and then removed, or the counter would be listed as an end of the story.
  ends.erase(TERMINAL);
  finish(result, ends);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

// Answers are grouped by kind, each group in playing order. Decisions 1 and 2 with one restart
// become "--choices 1,2 --restart-chapter-29 1". Without decisions a quoted empty value still
// follows --choices.
std::string playArguments(const std::vector<Choice>& choices) {
  std::string decisions, inputs;
  int restarts = 0;
  bool closes = false;
  for (const Choice& choice : choices) {
    if (choice.kind == Choice::Kind::Decision) {
      decisions += (decisions.empty() ? "" : ",") + std::to_string(choice.index);
    } else if (choice.kind == Choice::Kind::Input) {
      inputs += (inputs.empty() ? "" : ",") + choice.typed;
    } else if (choice.kind == Choice::Kind::Close) {
      closes = true;
    } else {
      ++restarts;
    }
  }
  std::string out = "--choices " + (decisions.empty() ? std::string("\"\"") : decisions);
  if (!inputs.empty()) out += " --inputs " + inputs;
  if (closes) out += " --close-game-overs";
  if (restarts > 0) out += " --restart-chapter-29 " + std::to_string(restarts);
  return out;
}

}  // namespace vedra::story
