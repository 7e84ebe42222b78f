#pragma once
// The node types of the story graph and the payload fields each of them reads: the vocabulary
// the compiler accepts and the documentation describes.
#include <string_view>
#include <vector>

namespace vedra::story {

class NodeTypes {
 public:
  enum class Kind {
    Number,          // seconds, fractions, counts
    Flag,            // 0 or 1 (true and false are taken too)
    Text,            // a name or file name, stored as text
    Scalar,          // number or text as written ("0" quoted stays text)
    Choice,          // one of a fixed set of words
    TextRef,         // inline texts {de, en} or the identifier of a text
    NodeList,        // labels (or ids) of the successors
    VariableRef,     // name of a story variable
    AchievementRef,  // label of an achievement
    ChatTypeRef,     // label of a chat type
    Changes,         // list of variable changes of a decision
  };

  struct Field {
    std::string_view name;
    Kind kind = Kind::Number;
    std::vector<std::string_view> types;    // node types that read it; empty: every type
    std::vector<std::string_view> choices;  // for Kind::Choice
  };

  static const std::vector<std::string_view>& types();
  static bool isType(std::string_view type);
  // The field of that name, or nullptr when no node type has it.
  static const Field* field(std::string_view name);
  static bool allows(const Field& field, std::string_view type);
  // Fields a node of the type cannot do without.
  static std::vector<std::string_view> required(std::string_view type);
  // Members of a chat type's colour palette.
  static const std::vector<std::string_view>& paletteMembers();
  // Members a palette may carry; each has a fallback in the game.
  static const std::vector<std::string_view>& optionalPaletteMembers();
  static std::string_view kindName(Kind kind);
};

}  // namespace vedra::story
