/*
 * Matches the nodes and texts of two story graphs by their numeric ids and turns the differences
 * into a list of changes. `run` takes the nodes first, new against old and then back for the
 * removed ones, and does the same for the texts. On the way it notes in which languages a text
 * changed, which feeds the check for stale translations at the end. Problems go to the diagnostics
 * while the changes are returned, so `print` can count and list them without either graph.
 */
#include "StoryDiff.h"

#include <map>
#include <set>

namespace vedra::story {
namespace {

using What = StoryDiff::Change::What;

// Newlines become " / " before the length is measured, so the limit counts the replaced text, in
// bytes. Each search resumes at the replaced spot, which holds no newline any more.
std::string shortened(const std::string& text, size_t most = 70) {
  std::string out = text;
  for (size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at))
    out.replace(at, 1, " / ");
  if (out.size() > most) out = out.substr(0, most) + "…";
  return "\"" + out + "\"";
}

std::string describe(const StoryGraph::Node& node) {
  return node.type + ", chapter " + std::to_string(node.chapter);
}

}  // namespace

// A chapter end with children hands on to them within the step; one without children has nowhere
// to go, so a save can rest on it.
bool StoryDiff::saveCanStandOn(const StoryGraph::Node& node) {
  if (node.type == "condition") return false;
  return !(node.type == "chapterend" && !node.children.empty());
}

std::vector<StoryDiff::Change> StoryDiff::run(Diagnostics& diagnostics) const {
  std::vector<Change> changes;
  const SourcePos old{beforeName_, 0, 0};
  for (const auto& [id, after] : after_.nodes) {
    auto it = before_.nodes.find(id);
    if (it == before_.nodes.end()) {
      changes.push_back({What::NodeAdded, id, after_.nameOf(after), describe(after)});
      continue;
    }
    const StoryGraph::Node& before = it->second;
    std::vector<std::string> parts;
    if (before.type != after.type) {
      parts.push_back("type " + before.type + " -> " + after.type);
      // The save stands on the old node, so the old type decides: a condition that becomes another
      // type is listed as a change but raises no error.
      if (saveCanStandOn(before))
        diagnostics.error(after.pos, "node `" + after_.nameOf(after) + "` (#" + std::to_string(id) +
                                         ") changes its type from " + before.type + " to " +
                                         after.type + ": a save that stands on it breaks");
    }
    if (before.chapter != after.chapter)
      parts.push_back("chapter " + std::to_string(before.chapter) + " -> " +
                      std::to_string(after.chapter));
    // Compared as listed, so a new order of the same ids counts as a change: [3,5] against [5,3]
    // is reported.
    if (before.children != after.children) {
      auto list = [](const std::vector<int64_t>& ids) {
        std::string out;
        for (int64_t child : ids) out += (out.empty() ? "" : ",") + std::to_string(child);
        return "[" + out + "]";
      };
      parts.push_back("children " + list(before.children) + " -> " + list(after.children));
    }
    // Copies, because the children were compared above and would otherwise be reported a second
    // time.
    nlohmann::json a = before.payload, b = after.payload;
    a.erase("children");
    b.erase("children");
    for (auto member = b.begin(); member != b.end(); ++member) {
      if (!a.contains(member.key()))
        parts.push_back(member.key() + " added: " + member.value().dump());
      else if (a[member.key()] != member.value())
        parts.push_back(member.key() + " " + a[member.key()].dump() + " -> " +
                        member.value().dump());
    }
    for (auto member = a.begin(); member != a.end(); ++member) {
      if (!b.contains(member.key())) parts.push_back(member.key() + " removed");
    }
    if (parts.empty()) continue;
    std::string detail;
    for (const std::string& part : parts) detail += (detail.empty() ? "" : "; ") + part;
    changes.push_back({What::NodeChanged, id, after_.nameOf(after), detail});
  }
  for (const auto& [id, before] : before_.nodes) {
    if (after_.nodes.count(id)) continue;
    changes.push_back({What::NodeRemoved, id, before_.nameOf(before), describe(before)});
    if (saveCanStandOn(before))
      diagnostics.error(old, "node `" + before_.nameOf(before) + "` (#" + std::to_string(id) +
                                 ", " + before.type +
                                 ") is removed: a save that stands on it breaks");
  }

  // Texts by row id; a text's identifier keeps its ids in the lock.
  std::map<int64_t, std::pair<std::string, std::string>> beforeIds, afterIds;
  // Turned round so that the row id is the key. A text without a row id, which `fromSources`
  // allows, takes no part in the comparison.
  for (const auto& [identifier, languages] : before_.textIds)
    for (const auto& [language, id] : languages) beforeIds[id] = {identifier, language};
  for (const auto& [identifier, languages] : after_.textIds)
    for (const auto& [language, id] : languages) afterIds[id] = {identifier, language};
  std::map<std::string, std::set<std::string>> changedLanguages;
  for (const auto& [id, key] : afterIds) {
    const std::string now = after_.text(key.first, key.second);
    const std::string name = key.first + " (" + key.second + ")";
    auto it = beforeIds.find(id);
    if (it == beforeIds.end()) {
      changes.push_back({What::TextAdded, id, name, shortened(now)});
      continue;
    }
    // The old text is read under the identifier it had then, so a renamed text that kept its id is
    // reported only when its wording differs.
    const std::string was = before_.text(it->second.first, it->second.second);
    if (was != now) {
      changes.push_back({What::TextChanged, id, name, shortened(was) + " -> " + shortened(now)});
      changedLanguages[key.first].insert(key.second);
    }
  }
  for (const auto& [id, key] : beforeIds) {
    if (!afterIds.count(id))
      changes.push_back({What::TextRemoved, id, key.first + " (" + key.second + ")",
                         shortened(before_.text(key.first, key.second))});
  }
  // A text changed in one language while the other stays as it was is likely a translation
  // nobody brought up to date.
  for (const auto& [identifier, languages] : changedLanguages) {
    auto all = after_.textIds.find(identifier);
    // With de and en in the story and a change in de alone, 1 < 2 leads to the warning; when both
    // changed, 2 >= 2 skips it.
    if (all == after_.textIds.end() || languages.size() >= all->second.size()) continue;
    std::string changed, unchanged;
    for (const auto& [language, id] : all->second) {
      std::string& list = languages.count(language) ? changed : unchanged;
      list += (list.empty() ? "" : ",") + language;
    }
    SourcePos pos{};
    for (const auto& [id, node] : after_.nodes) {
      // A text is tied to a node by its label, alone or with one of two endings; without a match
      // the warning goes out with an empty position.
      if (node.label == identifier || node.label + "_title" == identifier ||
          node.label + "_text_busy" == identifier) {
        pos = node.pos;
        break;
      }
    }
    diagnostics.warning(pos, "text `" + identifier + "` changed in " + changed + " only; " +
                                 unchanged + " may be a stale translation");
  }
  return changes;
}

void StoryDiff::print(const std::vector<Change>& changes, std::ostream& out) {
  std::map<What, int> counts;
  for (const Change& change : changes) ++counts[change.what];
  out << "nodes: " << counts[What::NodeAdded] << " added, " << counts[What::NodeChanged]
      << " changed, " << counts[What::NodeRemoved] << " removed; texts: " << counts[What::TextAdded]
      << " added, " << counts[What::TextChanged] << " changed, " << counts[What::TextRemoved]
      << " removed\n";
  // Padded to one width so that the ids line up in the listing.
  static const std::map<What, const char*> words = {
      {What::NodeAdded, "node added  "},   {What::NodeChanged, "node changed"},
      {What::NodeRemoved, "node removed"}, {What::TextAdded, "text added  "},
      {What::TextChanged, "text changed"}, {What::TextRemoved, "text removed"}};
  for (const Change& change : changes) {
    out << words.at(change.what) << " #" << change.id << " " << change.name << ": " << change.detail
        << "\n";
  }
}

}  // namespace vedra::story
