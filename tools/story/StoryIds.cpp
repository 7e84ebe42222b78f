/*
 * Gives the rows of a story their numeric ids and records them in the lock, so that a later build
 * finds the same ids again. Each table is turned into plain items and passed through `assign`,
 * which prefers an id stated in the sources, then the one in the lock, then a new one. The
 * constructor does all of this and changes the lock; afterwards the object answers lookups by name
 * or number. A row in conflict gets an error and no id, so callers must expect an empty result.
 */
#include "StoryIds.h"

#include <functional>
#include <set>
#include <vector>

namespace vedra::story {
namespace {

struct Item {
  std::string key;
  std::optional<int64_t> fixed;
  SourcePos pos;
};

// How one table's ids are kept in the lock.
struct Slots {
  std::string what;  // "node", "text", ... for messages
  std::function<std::optional<int64_t>(const std::string&)> locked;
  std::function<std::optional<std::string>(int64_t)> owner;
  std::function<void(const std::string&, int64_t)> set;
  std::function<void(const std::string&)> remove;
  std::function<std::string(const std::string&)> show;  // key as the author knows it
  int64_t highest = 0;
};

// Works in two passes, because a stated id further down the story must be known before an unstated
// row takes its id from the lock. `claimed` points into `items`, which must not change meanwhile.
std::map<std::string, int64_t> assign(const std::vector<Item>& items, const Slots& slots,
                                      Diagnostics& diag) {
  std::map<std::string, int64_t> result;
  std::map<int64_t, const Item*> claimed;
  std::set<std::string> present;
  int64_t top = slots.highest;
  for (const Item& item : items) {
    present.insert(item.key);
    // Stated ids raise the top before a new one is handed out: with 40 as the highest in the lock
    // and 55 stated, new rows start at 56.
    if (item.fixed) top = std::max(top, *item.fixed);
  }
  const std::string what = slots.what;
  // Stated ids first: they win over the lock, and a lock id another row states is a conflict.
  for (const Item& item : items) {
    if (!item.fixed || result.count(item.key)) continue;
    const int64_t id = *item.fixed;
    if (auto other = claimed.find(id); other != claimed.end()) {
      diag.error(item.pos, what + " id " + std::to_string(id) + " is also stated for `" +
                               slots.show(other->second->key) + "`");
      continue;
    }
    const auto owner = slots.owner(id);
    // Another owner is a conflict only while its row is still in the story. If the lock has `a` at
    // 12 and the story now has just `b` stating 12, the entry of `a` is removed and `b` takes over
    // the id.
    if (owner && *owner != item.key && present.count(*owner)) {
      diag.error(item.pos, what + " id " + std::to_string(id) + " belongs to `" +
                               slots.show(*owner) + "` in the lock file");
      continue;
    }
    if (owner && *owner != item.key) slots.remove(*owner);  // the label was renamed
    // Read before `set` below overwrites it, or the move could not be noticed.
    const auto locked = slots.locked(item.key);
    if (locked && *locked != id)
      diag.warning(item.pos, "`" + slots.show(item.key) + "` moves from id " +
                                 std::to_string(*locked) + " to its stated id " +
                                 std::to_string(id));
    slots.set(item.key, id);
    claimed[id] = &item;
    result[item.key] = id;
  }
  for (const Item& item : items) {
    // A row whose stated id was refused stays without an id instead of quietly getting another
    // one.
    if (result.count(item.key) || item.fixed) continue;
    if (const auto locked = slots.locked(item.key)) {
      if (auto other = claimed.find(*locked); other != claimed.end()) {
        diag.error(other->second->pos, what + " id " + std::to_string(*locked) + " is kept for `" +
                                           slots.show(item.key) + "` in the lock file");
        continue;
      }
      claimed[*locked] = &item;
      result[item.key] = *locked;
      continue;
    }
    // Counts on from the top and fills no gaps, so the id can't meet a stated one. The order of
    // the rows decides who gets which number.
    result[item.key] = ++top;
    slots.set(item.key, top);
  }
  return result;
}

// The functions hold the lock by reference, so the slots must not outlive it; here they last for
// one call of `assign`.
Slots tableSlots(IdLock& lock, IdLock::Table table, std::string what) {
  Slots slots;
  slots.what = std::move(what);
  slots.locked = [&lock, table](const std::string& key) { return lock.id(table, key); };
  slots.owner = [&lock, table](int64_t id) { return lock.owner(table, id); };
  slots.set = [&lock, table](const std::string& key, int64_t id) { lock.set(table, key, id); };
  slots.remove = [&lock, table](const std::string& key) { lock.remove(table, key); };
  slots.show = [](const std::string& key) { return key; };
  slots.highest = lock.highest(table);
  return slots;
}

// Undoes `textKey` by cutting at the last separator, so the language must not contain one.
std::pair<std::string, std::string> splitTextKey(const std::string& key) {
  const size_t cut = key.rfind('\x1f');
  return {key.substr(0, cut), key.substr(cut + 1)};
}

// The lock keeps texts by identifier and language, while `assign` knows one string per row; these
// functions translate between the two.
Slots textSlots(IdLock& lock) {
  Slots slots;
  slots.what = "text";
  slots.locked = [&lock](const std::string& key) {
    auto [identifier, language] = splitTextKey(key);
    return lock.textId(identifier, language);
  };
  slots.owner = [&lock](int64_t id) -> std::optional<std::string> {
    auto owner = lock.textOwner(id);
    if (!owner) return std::nullopt;
    return StoryIds::textKey(owner->first, owner->second);
  };
  slots.set = [&lock](const std::string& key, int64_t id) {
    auto [identifier, language] = splitTextKey(key);
    lock.setText(identifier, language, id);
  };
  slots.remove = [&lock](const std::string& key) {
    auto [identifier, language] = splitTextKey(key);
    lock.removeText(identifier, language);
  };
  slots.show = [](const std::string& key) {
    auto [identifier, language] = splitTextKey(key);
    return identifier + " (" + language + ")";
  };
  slots.highest = lock.highestText();
  return slots;
}

// Rows without a key are left out and so get no id.
template <typename Row, typename KeyOf>
std::vector<Item> itemsOf(const std::vector<Row>& rows, KeyOf keyOf) {
  std::vector<Item> items;
  for (const Row& row : rows) {
    if (!keyOf(row).empty()) items.push_back({keyOf(row), row.fixedId, row.pos});
  }
  return items;
}

}  // namespace

std::string StoryIds::textKey(const std::string& identifier, const std::string& language) {
  return identifier + '\x1f' + language;
}

// Each table numbers on its own, so a node and a variable may share a number. The texts share one
// numbering over all languages: a text in de and en makes two items with two ids.
StoryIds::StoryIds(const Story& story, IdLock& lock, Diagnostics& diagnostics) {
  using Table = IdLock::Table;
  nodes_ = assign(itemsOf(story.nodes, [](const auto& n) { return n.label; }),
                  tableSlots(lock, Table::Nodes, "node"), diagnostics);
  variables_ = assign(itemsOf(story.variables, [](const auto& v) { return v.name; }),
                      tableSlots(lock, Table::Variables, "variable"), diagnostics);
  achievements_ = assign(itemsOf(story.achievements, [](const auto& a) { return a.label; }),
                         tableSlots(lock, Table::Achievements, "achievement"), diagnostics);
  rewards_ = assign(itemsOf(story.rewards, [](const auto& r) { return r.label; }),
                    tableSlots(lock, Table::Rewards, "reward"), diagnostics);
  chatTypes_ = assign(itemsOf(story.chatTypes, [](const auto& c) { return c.label; }),
                      tableSlots(lock, Table::ChatTypes, "chat type"), diagnostics);
  std::vector<Item> texts;
  for (const Story::Text& text : story.texts) {
    for (const auto& [language, value] : text.translations) {
      auto fixed = text.fixedIds.find(language);
      texts.push_back(
          {textKey(text.identifier, language),
           fixed == text.fixedIds.end() ? std::nullopt : std::optional<int64_t>(fixed->second),
           text.pos});
    }
  }
  texts_ = assign(texts, textSlots(lock), diagnostics);
}

std::optional<int64_t> StoryIds::text(const std::string& identifier,
                                      const std::string& language) const {
  return find(texts_, textKey(identifier, language));
}

std::optional<int64_t> StoryIds::find(const Ids& ids, const std::string& key) {
  auto found = ids.find(key);
  if (found == ids.end()) return std::nullopt;
  return found->second;
}

// The number counts only if a row of this table really has it, which takes a search through the
// values.
std::optional<int64_t> StoryIds::byNumber(const Ids& ids, const std::optional<int64_t>& number) {
  if (!number) return std::nullopt;
  for (const auto& entry : ids) {
    if (entry.second == *number) return *number;
  }
  return std::nullopt;
}

std::optional<int64_t> StoryIds::resolve(const Story::Reference& ref) const {
  using Kind = Story::Reference::Kind;
  const Ids* ids = nullptr;
  switch (ref.kind) {
    case Kind::Node:
      ids = &nodes_;
      break;
    case Kind::Variable:
      ids = &variables_;
      break;
    case Kind::Achievement:
      ids = &achievements_;
      break;
    case Kind::ChatType:
      ids = &chatTypes_;
      break;
    case Kind::Text:
      // A text has one id per language, so a reference without a language can't name a single row.
      return std::nullopt;
  }
  // The name wins; the number is tried only when no row has that name.
  if (auto id = find(*ids, ref.name)) return id;
  return byNumber(*ids, ref.number);
}

}  // namespace vedra::story
