#pragma once
// Gives every row of a story its id: the id stated in the source, else the one the lock file
// keeps for the label, else the next id above every id ever given (which the lock then keeps).
// Adding a node therefore never renumbers another.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Diagnostics.h"
#include "IdLock.h"
#include "Story.h"

namespace vedra::story {

class StoryIds {
 public:
  StoryIds(const Story& story, IdLock& lock, Diagnostics& diagnostics);

  std::optional<int64_t> node(const std::string& label) const { return find(nodes_, label); }
  std::optional<int64_t> variable(const std::string& name) const { return find(variables_, name); }
  std::optional<int64_t> achievement(const std::string& label) const {
    return find(achievements_, label);
  }
  std::optional<int64_t> reward(const std::string& label) const { return find(rewards_, label); }
  std::optional<int64_t> chatType(const std::string& label) const {
    return find(chatTypes_, label);
  }
  std::optional<int64_t> text(const std::string& identifier, const std::string& language) const;

  // The id a payload reference stands for: by name, else (for a number) the row with that id.
  // None when it names nothing; text references never have one.
  std::optional<int64_t> resolve(const Story::Reference& ref) const;

  // Key of a text row in assignments: identifier and language joined.
  static std::string textKey(const std::string& identifier, const std::string& language);

 private:
  using Ids = std::map<std::string, int64_t>;
  static std::optional<int64_t> find(const Ids& ids, const std::string& key);
  static std::optional<int64_t> byNumber(const Ids& ids, const std::optional<int64_t>& number);

  Ids nodes_, variables_, achievements_, rewards_, chatTypes_, texts_;
};

}  // namespace vedra::story
