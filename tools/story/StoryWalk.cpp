/*
 * Plays a story graph without the game, to find out what a player can meet. enter is the heart: it
 * passes node after node until the player must act or the story ends, and returns that as a Stop.
 * The caller answers with choose, type, restart or close, which apply the action and call enter
 * again. Progress lives in the State the caller hands in, so copies of it can follow different
 * branches through one walk. Hooks tell the caller about nodes reached and problems met on the
 * way.
 */
#include "StoryWalk.h"

#include <algorithm>
#include <regex>
#include <set>

#include "Config.h"
#include "model/NodesModel.h"
#include "model/Values.h"
#include "model/VariableRules.h"

namespace vedra::story {
namespace {

// Passing this many nodes without the player acting means the story goes round in a circle.
constexpr int MAX_PASSES = 100000;
// The first candidate of every variable, and the only one for an input whose variable is not in
// the graph.
const char* const DEFAULT_TYPED = "Alex";

// Types whose busy wait the controller sits through before playing them.
bool waitsWhenBusy(const std::string& type) {
  // A `delay_busy` on a type outside this list, such as `decision` or `input`, adds nothing to the
  // waits.
  static const std::set<std::string> types = {
      "text",     "textuser", "image",    "start", "popup",           "fadetext",     "delay",
      "chattype", "sound",    "soundoff", "fade",  "schreibmaschine", "pictureseries"};
  return types.count(type) > 0;
}

// Types that show a text to the player, with the payload members holding it.
const std::vector<std::string>& shownTexts(const std::string& type) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::vector<std::string> none, textOnly = {"text_id"},
                                              popup = {"text_id", "title_id"};
  static const std::set<std::string> withText = {"text",     "textuser", "start",
                                                 "decision", "fadetext", "schreibmaschine"};
  if (type == "popup") return popup;
  return withText.count(type) ? textOnly : none;
}

}  // namespace

// Two states with the same key go on in the same way. At nodes 5 and 6 with a typed "Alex" and an
// untouched "0" the key is `5,6,|"Alex"!"0";|0`. The sums of waits and coins are left out on
// purpose: they do not steer the story, and with them a circle containing a wait would never
// repeat a key.
std::string StoryWalk::State::key() const {
  std::string key;
  for (int64_t id : current) key += std::to_string(id) + ",";
  key += "|";
  for (size_t i = 0; i < values.size(); ++i) {
    key += values[i].dump();
    key += typed[i] ? "!" : ";";
  }
  key += "|" + std::to_string(restarts);
  return key;
}

// Prepares, for each variable, the inputs worth trying: the default name and then a value for each
// condition that tests it, so that typing can reach the branches behind those tests.
StoryWalk::StoryWalk(const StoryGraph& graph, Hooks hooks)
    : graph_(graph), hooks_(std::move(hooks)) {
  const size_t count = graph_.variables.size();
  candidates_.resize(count);
  isInput_.resize(count);
  for (size_t i = 0; i < count; ++i) isInput_[i] = graph_.variables[i].type == "input";
  std::vector<std::set<std::string>> seen(count);
  auto offer = [&](size_t index, const std::string& value) {
    const std::string typed = Config::capitaliseWords(value);
    if (typed.find_first_not_of(' ') == std::string::npos) return;  // the bar sends no blank name
    // The set drops duplicates while the vector keeps the order in which values were offered.
    if (seen[index].insert(typed).second) candidates_[index].push_back(typed);
  };
  for (size_t i = 0; i < count; ++i) offer(i, DEFAULT_TYPED);
  for (const Node* node : graph_.order) {
    if (node->type != "condition") continue;
    const int index = variableIndex(Values::member(node->payload, "variable_id"));
    if (index < 0) continue;
    const nlohmann::json& value = Values::member(node->payload, "condition_value");
    const std::string type = Values::toText(Values::member(node->payload, "condition_type"));
    const int64_t number = Values::toInteger(value, 0);
    // A value just past the limit on the side the test asks for: `lt` 5 offers "4", `gt` 5 offers
    // "6". Other tests offer the compared value itself.
    if (type == "lt") {
      offer(index, std::to_string(number - 1));
    } else if (type == "gt") {
      offer(index, std::to_string(number + 1));
    } else {
      offer(index, Values::toText(value));
    }
  }
  defaultCandidates_ = {DEFAULT_TYPED};
}

// The index is shared by the graph's variables, the values and typed marks of a State, and
// candidates_ and isInput_ here, so all of them must keep the same order. Callers must check for
// -1, which means no variable has this id.
int StoryWalk::variableIndex(const nlohmann::json& id) const {
  const int64_t wanted = Values::toInteger(id, -1);
  for (size_t i = 0; i < graph_.variables.size(); ++i) {
    if (graph_.variables[i].id == wanted) return static_cast<int>(i);
  }
  return -1;
}

const std::vector<std::string>& StoryWalk::candidates(const Node& input) const {
  const int index = variableIndex(Values::member(input.payload, "variable_id"));
  return index < 0 ? defaultCandidates_ : candidates_[static_cast<size_t>(index)];
}

StoryWalk::State StoryWalk::newGame() const {
  State state;
  for (const StoryGraph::Variable& variable : graph_.variables)
    state.values.push_back(variable.value);
  // One mark per value; only type() sets it.
  state.typed.assign(graph_.variables.size(), false);
  return state;
}

StoryWalk::Stop StoryWalk::start(State& state) const {
  const Node* first = graph_.node(graph_.startId);
  if (!first) return {StopKind::DeadEnd, nullptr, {}, "no node is open in a new game"};
  return enter(state, {first}, nullptr);
}

void StoryWalk::reach(const Node& node) const {
  if (hooks_.reached) hooks_.reached(node);
}

// Tests the value the variable has at this moment, so the answer depends on the changes and inputs
// made earlier on the path.
bool StoryWalk::holds(const State& state, const Node& condition) const {
  const int index = variableIndex(Values::member(condition.payload, "variable_id"));
  if (index < 0) return false;  // the game skips a test of a variable that does not exist
  return VariableRules::holds(state.values[static_cast<size_t>(index)],
                              Values::toText(Values::member(condition.payload, "condition_type")),
                              Values::member(condition.payload, "condition_value"));
}

void StoryWalk::addWait(State& state, const Node& node) const {
  const double busy = Values::toNumber(Values::member(node.payload, "delay_busy"));
  if (busy <= 0 || !waitsWhenBusy(node.type)) return;
  const int64_t ms = NodesModel::busyTimeFor(busy, 1, 0);
  state.waitMs += ms;
  // The price is asked for each wait by itself and then added up, not worked out from the total
  // time.
  state.coins += graph_.skipCosts(ms);
  ++state.waits;
}

void StoryWalk::quoteCheck(const State& state, const Node& node) const {
  if (!hooks_.quotedBeforeSet) return;
  for (const std::string& member : shownTexts(node.type)) {
    const std::string identifier = Values::toText(Values::member(node.payload, member));
    auto texts = graph_.texts.find(identifier);
    if (texts == graph_.texts.end()) continue;
    for (size_t i = 0; i < graph_.variables.size(); ++i) {
      // Only input variables the player has not typed yet matter; others have a value from the
      // start.
      if (!isInput_[i] || state.typed[i]) continue;
      const std::string slot = "%" + graph_.variables[i].name + "%";
      for (const auto& [language, text] : texts->second) {
        if (text.find(slot) != std::string::npos) {
          hooks_.quotedBeforeSet(node, graph_.variables[i].name);
          // One language with the slot is enough: without the break the same variable would be
          // reported once per translation.
          break;
        }
      }
    }
  }
}

// set holds the nodes that are open now, and its first node decides how it is treated. passed is
// the node just left, or null at a start or restart; it serves to explain a dead end.
StoryWalk::Stop StoryWalk::enter(State& state, std::vector<const Node*> set,
                                 const Node* passed) const {
  for (int passes = 0; passes < MAX_PASSES; ++passes) {
    if (set.empty()) {
      // Tells a node without children from one whose children lead to no node of the graph.
      const bool none = !passed || passed->children.empty();
      return {StopKind::DeadEnd,
              passed,
              {},
              none ? "it has no successors" : "its successors name no node"};
    }
    const Node* first = set.front();
    if (first->type == "chapterend") {
      reach(*first);
      // A chapter end without children is the end of the story; with children play runs on into
      // the next chapter without a stop.
      if (first->children.empty()) return {StopKind::End, first, {}, {}};
      passed = first;
      set = graph_.successors(*first);
      continue;
    }
    if (first->type == "condition") {
      std::vector<const Node*> holding;
      for (const Node* node : set) {
        if (node->type == "condition" && holds(state, *node)) holding.push_back(node);
      }
      if (holding.size() > 1 && hooks_.overlapping) hooks_.overlapping(set, holding);
      // When no test holds, the first node is passed as if it did, so play never stops at a
      // condition. When several hold, the first of them wins.
      const Node* pick = holding.empty() ? first : holding.front();
      reach(*pick);
      passed = pick;
      set = graph_.successors(*pick);
      continue;
    }
    // Set only for nodes the player gets to see; chapter ends and conditions were passed above and
    // leave the old entry.
    state.current.clear();
    for (const Node* node : set) state.current.push_back(node->id);
    const std::string& type = first->type;
    if (type == "decision") {
      // All options count as reached as soon as they are offered, whichever is chosen later. The
      // whole set is returned, and choose picks from it by index.
      for (const Node* option : set) {
        reach(*option);
        quoteCheck(state, *option);
      }
      return {StopKind::Decision, first, set, {}};
    }
    reach(*first);
    // Before the stops below, so the wait and the quotes of the node play halts at are counted
    // too.
    addWait(state, *first);
    quoteCheck(state, *first);
    if (type == "input") return {StopKind::Input, first, {}, {}};
    if (type == "gameover") return {StopKind::GameOver, first, {}, {}};
    if (type == "textstatus") {
      return {StopKind::DeadEnd, first, {}, "a textstatus node is never passed"};
    }
    // For all remaining types only the first node of the set is played; the others beside it are
    // left out.
    passed = first;
    set = graph_.successors(*first);
  }
  return {StopKind::Loop, passed, {}, "the story passes node after node without an end"};
}

// Changes state in place, so a caller that wants to try another option must copy it first. An
// option beyond the list throws, through at().
StoryWalk::Stop StoryWalk::choose(State& state, const Stop& stop, size_t option) const {
  const Node* decision = stop.options.at(option);
  const nlohmann::json& changes = Values::member(decision->payload, "variables");
  if (changes.is_array()) {
    // Applied in the order written, so a later change to the same variable builds on the earlier
    // one. A change that names no known variable is skipped.
    for (const nlohmann::json& change : changes) {
      const int index = variableIndex(Values::member(change, "variable_id"));
      if (index < 0) continue;
      nlohmann::json& value = state.values[static_cast<size_t>(index)];
      value =
          VariableRules::applyChange(value, Values::toText(Values::member(change, "change_type")),
                                     Values::member(change, "change_val"));
    }
  }
  // A decision among other node types passes the node the player tapped, as the chat view does.
  return enter(state, graph_.successors(*decision), decision);
}

// Needs a stop with a node. The text is capitalised in the same way as the candidates, and the
// mark keeps quoteCheck from reporting this variable from here on.
StoryWalk::Stop StoryWalk::type(State& state, const Stop& stop, const std::string& text) const {
  const int index = variableIndex(Values::member(stop.node->payload, "variable_id"));
  if (index >= 0) {
    state.values[static_cast<size_t>(index)] = Config::capitaliseWords(text);
    state.typed[static_cast<size_t>(index)] = true;
  }
  return enter(state, graph_.successors(*stop.node), stop.node);
}

StoryWalk::Stop StoryWalk::restart(State& state) const {
  // Counted before entering, so the key differs from the first play and the same nodes can be
  // explored again. The values are not reset: what was chosen and typed before stays.
  ++state.restarts;
  const Node* rewind = graph_.node(REWIND_NODE_ID);
  if (!rewind) return {StopKind::DeadEnd, nullptr, {}, "chapter 29 has no restart node 2429"};
  return enter(state, {rewind}, nullptr);
}

// Goes on behind the node of the stop without changing a value. The stop must have a node, which a
// dead end from start or restart may lack.
StoryWalk::Stop StoryWalk::close(State& state, const Stop& stop) const {
  return enter(state, graph_.successors(*stop.node), stop.node);
}

}  // namespace vedra::story
