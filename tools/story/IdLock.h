#pragma once
// The committed record of every id the story has handed out: label -> id for nodes, variables,
// achievements, rewards and chat types, and (identifier, language) -> id for texts. Content
// updates address rows by id, so an id once given stays with its label and is never given to
// another, also after the label left the story.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Diagnostics.h"

namespace vedra::story {

class IdLock {
 public:
  enum class Table { Nodes, Variables, Achievements, Rewards, ChatTypes };

  // Reads the lock file; a missing file is an empty lock. False (with messages) when the file
  // exists but cannot be used.
  bool load(const std::string& path, Diagnostics& diagnostics);
  // Reads the lock from text; path names it in messages.
  bool parse(const std::string& path, const std::string& content, Diagnostics& diagnostics);
  std::string serialize() const;

  std::optional<int64_t> id(Table table, const std::string& label) const;
  std::optional<std::string> owner(Table table, int64_t id) const;
  void set(Table table, const std::string& label, int64_t id);
  void remove(Table table, const std::string& label);
  int64_t highest(Table table) const;

  std::optional<int64_t> textId(const std::string& identifier, const std::string& language) const;
  // (identifier, language) holding that id, if any.
  std::optional<std::pair<std::string, std::string>> textOwner(int64_t id) const;
  void setText(const std::string& identifier, const std::string& language, int64_t id);
  void removeText(const std::string& identifier, const std::string& language);
  int64_t highestText() const;

  bool changed() const { return changed_; }

 private:
  std::map<Table, std::map<std::string, int64_t>> rows_;
  std::map<std::string, std::map<std::string, int64_t>> texts_;
  bool changed_ = false;
};

}  // namespace vedra::story
