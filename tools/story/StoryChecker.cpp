/*
 * Checks a whole story for mistakes that show only when nodes, texts and tables are seen together,
 * and reports them as errors or warnings to the diagnostics it was given. run() goes through the
 * checks one after another; they share no results, and each builds the lookups it needs from the
 * story and the ids. The ids must therefore be assigned before run(). A reference that resolves to
 * nothing is an error in checkReferences(), and the checks that follow edges skip it, so one
 * misspelt name does not stop the rest.
 */
#include "StoryChecker.h"

#include <algorithm>
#include <deque>
#include <regex>
#include <set>

namespace vedra::story {
namespace {

// The chapter-29 game-over screen rewinds to this node; the app opens it, no edge leads there.
constexpr int64_t REWIND_NODE_ID = 2429;

std::string where(const SourcePos& pos) {
  return pos.file + (pos.line > 0 ? ":" + std::to_string(pos.line) : "");
}

// Works for any row type with a `pos`; keyOf picks the name to compare. Every repeat is reported
// against the first occurrence, so a label given three times yields two errors, both naming the
// first place.
template <typename Row, typename KeyOf>
void reportTwice(const std::vector<Row>& rows, KeyOf keyOf, const std::string& what,
                 Diagnostics& diag) {
  std::map<std::string, SourcePos> first;
  for (const Row& row : rows) {
    const std::string key = keyOf(row);
    // Rows without a name are not duplicates of one another.
    if (key.empty()) continue;
    // emplace leaves an existing entry alone, so `it` still points at the first position when the
    // key is a repeat.
    auto [it, fresh] = first.emplace(key, row.pos);
    if (!fresh)
      diag.error(row.pos,
                 "duplicate " + what + " `" + key + "` (first at " + where(it->second) + ")");
  }
}

}  // namespace

// No check stops the run, so the author sees all problems at once. The order decides only the
// order of the messages.
void StoryChecker::run() {
  checkDuplicates();
  checkReferences();
  checkStart();
  checkReachable();
  checkShapes();
  checkSiblings();
  checkChatTypes();
  checkVariables();
}

void StoryChecker::checkDuplicates() {
  reportTwice(
      story_.nodes, [](const auto& n) { return n.label; }, "label", diag_);
  reportTwice(
      story_.variables, [](const auto& v) { return v.name; }, "variable", diag_);
  reportTwice(
      story_.achievements, [](const auto& a) { return a.label; }, "achievement", diag_);
  reportTwice(
      story_.rewards, [](const auto& r) { return r.label; }, "reward", diag_);
  reportTwice(
      story_.chatTypes, [](const auto& c) { return c.label; }, "chat type", diag_);
  reportTwice(
      story_.texts, [](const auto& t) { return t.identifier; }, "text identifier", diag_);
}

// Text references are looked up by identifier among the story's own texts; the other kinds must
// resolve to an id. Achievements and rewards name their texts in plain members instead of
// references, so they are checked separately at the end.
void StoryChecker::checkReferences() {
  using Kind = Story::Reference::Kind;
  std::set<std::string> texts;
  for (const Story::Text& text : story_.texts) texts.insert(text.identifier);
  for (const Story::Node& node : story_.nodes) {
    for (const Story::Reference& ref : node.references) {
      const std::string name = "`" + ref.name + "`";
      switch (ref.kind) {
        case Kind::Node:
          if (!ids_.resolve(ref))
            diag_.error(ref.pos, "child " + name + " of `" + node.label + "` names no node");
          break;
        case Kind::Variable:
          if (!ids_.resolve(ref))
            diag_.error(ref.pos, (node.type == "condition" ? "condition on unknown variable "
                                                           : "unknown variable ") +
                                     name);
          break;
        case Kind::Achievement:
          if (!ids_.resolve(ref)) diag_.error(ref.pos, "unknown achievement " + name);
          break;
        case Kind::ChatType:
          if (!ids_.resolve(ref)) diag_.error(ref.pos, "unknown chat type " + name);
          break;
        case Kind::Text:
          if (!texts.count(ref.name)) diag_.error(ref.pos, "no text has the identifier " + name);
          break;
      }
    }
  }
  // An empty identifier counts as no text given and passes.
  auto checkText = [&](const std::string& identifier, const SourcePos& pos) {
    if (!identifier.empty() && !texts.count(identifier))
      diag_.error(pos, "no text has the identifier `" + identifier + "`");
  };
  for (const auto& achievement : story_.achievements)
    checkText(achievement.titleId, achievement.pos);
  for (const auto& reward : story_.rewards) {
    checkText(reward.titleId, reward.pos);
    checkText(reward.descId, reward.pos);
  }
}

// The first `start` node in story order is kept and each further one is an error. A story without
// nodes needs no start.
void StoryChecker::checkStart() {
  const Story::Node* first = nullptr;
  for (const Story::Node& node : story_.nodes) {
    if (node.type != "start") continue;
    if (first)
      diag_.error(node.pos, "a second `start` node (the story opens at `" + first->label + "`, " +
                                where(first->pos) + ")");
    else
      first = &node;
  }
  if (!first && !story_.nodes.empty())
    diag_.error(story_.nodes.front().pos, "the story has no `start` node: a new game opens there");
}

// Walks the graph breadth first from every node that can be opened without an edge: the start,
// nodes marked as entry and the rewind target. Nodes whose label has no id are left out
// altogether.
void StoryChecker::checkReachable() {
  std::map<int64_t, const Story::Node*> byId;
  for (const Story::Node& node : story_.nodes) {
    if (auto id = ids_.node(node.label)) byId.emplace(*id, &node);
  }
  std::set<const Story::Node*> reached;
  std::deque<const Story::Node*> open;
  for (const auto& [id, node] : byId) {
    if (node->type == "start" || node->entry || id == REWIND_NODE_ID) {
      reached.insert(node);
      open.push_back(node);
    }
  }
  while (!open.empty()) {
    const Story::Node* node = open.front();
    open.pop_front();
    for (const Story::Reference* child : node->children()) {
      auto id = ids_.resolve(*child);
      // The count() test also protects the lookups below: byId[...] on an absent id would insert a
      // null node.
      if (!id || !byId.count(*id)) continue;
      // insert() reports true only the first time, so each node is queued once and the walk ends
      // even when the story loops.
      if (reached.insert(byId[*id]).second) open.push_back(byId[*id]);
    }
  }
  for (const auto& [id, node] : byId) {
    if (!reached.count(node))
      diag_.warning(node->pos, "no path from the start reaches node `" + node->label +
                                   "` (mark it `entry: true` if the app opens it itself)");
    // The game dates a textstatus and then rests on it: nothing ever moves the story past it.
    else if (node->type == "textstatus")
      diag_.warning(node->pos, "`" + node->label +
                                   "` (textstatus) can be reached, and the walk never passes a "
                                   "textstatus: the story stops there for good");
  }
}

// Counts children as written, resolved or not, so a node whose only child is misspelt gets the
// error from checkReferences() but no dead-end warning.
void StoryChecker::checkShapes() {
  for (const Story::Node& node : story_.nodes) {
    if (node.type != "chapterend" && node.children().empty())
      diag_.warning(node.pos, "`" + node.label + "` (" + node.type +
                                  ") has no children: the story stops there");
    if (node.payload.contains("text_busy_id") && !node.payload.contains("delay_busy"))
      diag_.warning(node.pos, "`" + node.label + "` has a `text_busy_id` but no `delay_busy`");
  }
}

// Looks at children that exist, and only where there are at least two. Children listed with ids 12
// and 7 give the order warning, as 7 comes first in play. A decision beside an image gives the
// mixing warning; a text beside an image does not.
void StoryChecker::checkSiblings() {
  std::map<int64_t, const Story::Node*> byId;
  for (const Story::Node& node : story_.nodes) {
    if (auto id = ids_.node(node.label)) byId.emplace(*id, &node);
  }
  for (const Story::Node& node : story_.nodes) {
    std::vector<int64_t> listed;
    std::set<std::string> types;
    for (const Story::Reference* child : node.children()) {
      auto id = ids_.resolve(*child);
      if (!id || !byId.count(*id)) continue;
      listed.push_back(*id);
      types.insert(byId[*id]->type);
    }
    if (listed.size() < 2) continue;
    if (!std::is_sorted(listed.begin(), listed.end()))
      diag_.warning(node.pos, "the children of `" + node.label +
                                  "` are offered and tested in id order, not in the listed order");
    if (types.size() > 1 && (types.count("decision") || types.count("condition")))
      diag_.warning(node.pos, "the children of `" + node.label +
                                  "` mix decisions or conditions with other node types");
  }
}

// Exactly one active chat type is required: none is an error, and each one after the first is
// another. A missing default type is only a warning.
void StoryChecker::checkChatTypes() {
  if (story_.chatTypes.empty()) {
    if (!story_.nodes.empty())
      diag_.error({story_.files.empty() ? "" : story_.files.front(), 0, 0},
                  "the story defines no chat type (the app needs exactly one `active`)");
    return;
  }
  int active = 0;
  int standard = 0;
  for (const auto& type : story_.chatTypes) {
    // The && raises the count only for active types, so the comparison sees how many were found so
    // far.
    if (type.active && ++active > 1)
      diag_.error(type.pos, "chat type `" + type.label + "` is a second `active` one");
    if (type.defaultType) ++standard;
  }
  if (active == 0) diag_.error(story_.chatTypes.front().pos, "no chat type is `active: true`");
  if (standard == 0)
    diag_.warning(story_.chatTypes.front().pos, "no chat type has `default_type: true`");
}

void StoryChecker::checkVariables() {
  std::set<std::string> inputs;
  for (const auto& variable : story_.variables) {
    if (variable.type == "input") inputs.insert(variable.name);
  }
  if (!story_.nodes.empty() && !inputs.count("username"))
    diag_.warning({story_.files.empty() ? "" : story_.files.front(), 0, 0},
                  "no input variable `username`: reminders quote %username%");
  // A name must start with a letter or underscore directly after the percent sign, so "50% or 60%"
  // holds no placeholder while "%username%" does.
  static const std::regex placeholder("%([A-Za-z_][A-Za-z0-9_]*)%");
  static const std::set<std::string> filledByViews = {"s", "s1", "delay_countdown"};
  for (const Story::Text& text : story_.texts) {
    for (const auto& [language, value] : text.translations) {
      // Every occurrence is tested in each language, so an unknown name quoted once in both German
      // and English gives two warnings.
      for (std::sregex_iterator it(value.begin(), value.end(), placeholder), end; it != end; ++it) {
        const std::string name = (*it)[1];
        if (!inputs.count(name) && !filledByViews.count(name))
          diag_.warning(text.pos, "text `" + text.identifier + "` quotes %" + name +
                                      "%, which is no input variable");
      }
    }
  }
  for (const Story::Node& node : story_.nodes) {
    if (node.type != "input") continue;
    for (const Story::Reference& ref : node.references) {
      // Unresolved variables are left out here because checkReferences() has already reported
      // them.
      if (ref.kind == Story::Reference::Kind::Variable && ids_.resolve(ref) &&
          !inputs.count(ref.name))
        diag_.warning(ref.pos, "`" + ref.name + "` receives typed text but is not of type input");
    }
  }
}

}  // namespace vedra::story
