#pragma once
// Reads the YAML files of a story into a Story, reporting every problem of form (unknown keys,
// node types and payload fields, values of the wrong kind, texts missing a language) with its
// file and line. Graph-wide problems are StoryChecker's.
#include <string>

#include "Diagnostics.h"
#include "Story.h"

namespace YAML {
class Node;
}

namespace vedra::story {

class StoryLoader {
 public:
  explicit StoryLoader(Diagnostics& diagnostics) : diag_(diagnostics) {}

  // Reads every *.yaml file directly inside dir, in name order; then links the chapters that
  // `continue` the story after the nodes they name (folders of the story read before count).
  void loadDirectory(const std::string& dir, Story& story);
  // The first node of each continuing chapter becomes a child of the nodes it goes on after,
  // once; a label that is no node of the story is an error.
  void linkContinuations(Story& story);
  // Reads one file's content; path names it in messages.
  void loadSource(const std::string& path, const std::string& content, Story& story);

 private:
  void readSections(const YAML::Node& root);
  SourcePos pos(const YAML::Node& node) const;
  bool checkKeys(const YAML::Node& map, const std::vector<std::string>& allowed,
                 const std::string& what);

  void readNodes(const YAML::Node& list, int64_t chapter);
  void readContinues(const YAML::Node& value, int64_t chapter, size_t firstNode);
  void readNode(const YAML::Node& map, int64_t chapter);
  void readField(Story::Node& node, const std::string& name, const YAML::Node& key,
                 const YAML::Node& value);
  void readChildren(Story::Node& node, const YAML::Node& value);
  void readChanges(Story::Node& node, const YAML::Node& value);
  // Inline texts become a Story::Text named identifier; a plain word names an existing text.
  // Returns the identifier to store, or "" when the value is unusable.
  std::string readTextRef(const YAML::Node& value, const std::string& identifier, Story::Node* node,
                          const Json::json_pointer& where);
  void readTexts(const YAML::Node& map);
  void readText(const YAML::Node& value, const std::string& identifier);
  void readVariables(const YAML::Node& list);
  void readAchievements(const YAML::Node& list);
  void readRewards(const YAML::Node& list);
  void readChatTypes(const YAML::Node& list);
  void readColors(Story::ChatType& type, const YAML::Node& map);
  void readAds(const YAML::Node& list);

  std::optional<int64_t> integer(const YAML::Node& value, const std::string& what);
  std::optional<int64_t> optionalId(const YAML::Node& map);
  bool flag(const YAML::Node& value, const std::string& what);
  std::string text(const YAML::Node& value, const std::string& what);
  std::string label(const YAML::Node& map, const std::string& key, const std::string& what);

  Diagnostics& diag_;
  Story* story_ = nullptr;
  std::string file_;
};

}  // namespace vedra::story
