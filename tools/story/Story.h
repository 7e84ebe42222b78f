#pragma once
// A story as the authors wrote it, read from its YAML files: nodes by label, texts inline or by
// identifier, and the tables beside the graph. Ids are not known yet; StoryIds gives them.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace vedra::story {

using Json = nlohmann::ordered_json;

struct Story {
  static constexpr const char* LANGUAGES[] = {"de", "en"};

  struct Text {
    std::string identifier;
    std::map<std::string, std::string> translations;  // language -> text
    std::map<std::string, int64_t> fixedIds;          // language -> id stated in the source
    SourcePos pos;
  };

  // A name in a payload that stands for an id (or, for texts, an identifier that must exist).
  struct Reference {
    enum class Kind { Node, Variable, Achievement, ChatType, Text };
    Kind kind = Kind::Node;
    std::string name;               // label, variable name or text identifier
    std::optional<int64_t> number;  // the author gave an id instead of a name
    Json::json_pointer where;       // member of the payload that receives the id
    SourcePos pos;
  };

  struct Node {
    std::string label;
    std::optional<int64_t> fixedId;
    std::string type;
    int64_t chapter = 1;
    bool entry = false;  // opened from outside the graph (a rewind or an update)
    Json payload = Json::object();
    std::vector<Reference> references;
    SourcePos pos;

    std::vector<const Reference*> children() const;
  };

  struct Variable {
    std::string name;
    std::optional<int64_t> fixedId;
    std::string type;
    std::string value;
    SourcePos pos;
  };

  struct Achievement {
    std::string label;
    std::optional<int64_t> fixedId;
    std::string titleId;
    int64_t vedraPoints = 0;
    int64_t chapter = 1;
    SourcePos pos;
  };

  struct Reward {
    std::string label;
    std::optional<int64_t> fixedId;
    std::string kind;
    int64_t pointsNeeded = 0;
    std::string fileName;
    std::string fileExt;
    int64_t sort = 0;
    std::string titleId;
    std::string descId;
    SourcePos pos;
  };

  struct ChatType {
    std::string label;
    std::optional<int64_t> fixedId;
    std::string name;
    std::string usernameLeft;
    std::string usernameRight;
    std::string atlas;
    bool active = false;
    bool defaultType = false;
    Json colors = Json::object();  // palette member -> 24-bit RGB
    SourcePos pos;
  };

  // A chapter published as a content update: it goes on after these nodes (the endings it
  // follows), each of which gets the chapter's first node as a child; the first of them is the
  // node the game links when it applies the update.
  struct Continuation {
    int64_t chapter = 0;
    std::vector<std::string> after;  // labels
    std::string first;               // label of the chapter's first node
    SourcePos pos;
    bool linked = false;             // `first` is a child of each node of `after`
  };

  struct Ad {
    Json columns = Json::object();  // column of `ads` -> value
    SourcePos pos;
  };

  std::vector<std::string> files;
  std::vector<Node> nodes;
  std::vector<Text> texts;
  std::vector<Variable> variables;
  std::vector<Achievement> achievements;
  std::vector<Reward> rewards;
  std::vector<ChatType> chatTypes;
  std::vector<Ad> ads;
  std::vector<Continuation> continuations;
};

inline std::vector<const Story::Reference*> Story::Node::children() const {
  std::vector<const Reference*> list;
  for (const Reference& ref : references) {
    if (ref.kind == Reference::Kind::Node) list.push_back(&ref);
  }
  return list;
}

}  // namespace vedra::story
