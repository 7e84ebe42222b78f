/*
 * Holds the story vocabulary as fixed tables and answers lookups on them: which node types exist,
 * which payload fields there are, which type may carry which field and which fields it must have.
 * A caller typically tests the type with isType(), finds a payload member with field(), and passes
 * the result to allows() to see whether the type reads it. required() is kept separately from the
 * field table, so the two must be changed together. The tables are built on first use and never
 * change afterwards, so references and pointers into them stay valid while the program runs.
 */
#include "NodeTypes.h"

#include <algorithm>

namespace vedra::story {
namespace {

using Kind = NodeTypes::Kind;

// Each row gives name, kind, node types and choices, in the order of the members of Field. An
// empty type list opens the field to every type, as with `children`; the last list is filled only
// for Kind::Choice. Names must be unique, because field() stops at the first match, so a field
// shared by several types, such as `filename`, is one row listing them all.
const std::vector<NodeTypes::Field>& fields() {
  static const std::vector<NodeTypes::Field> all = {
      {"children", Kind::NodeList, {}, {}},
      {"delay_busy", Kind::Number, {}, {}},
      {"delay_writing", Kind::Number, {"text", "textuser", "textstatus", "image"}, {}},
      {"text_id",
       Kind::TextRef,
       {"text", "textuser", "textstatus", "start", "decision", "popup", "fadetext", "notification",
        "schreibmaschine", "input"},
       {}},
      {"zugestellt", Kind::Scalar, {"textuser", "decision"}, {}},
      {"side", Kind::Choice, {"image"}, {"left", "right"}},
      {"filename", Kind::Text, {"image", "bgsound", "sound"}, {}},
      {"x", Kind::Number, {"image"}, {}},
      {"y", Kind::Number, {"image"}, {}},
      {"scale_type", Kind::Choice, {"image"}, {"vertical", "horizontal"}},
      {"text_busy", Kind::Choice, {"image"}, {"image_busy_1", "image_busy_2"}},
      {"prefix", Kind::Text, {"pictureseries"}, {}},
      {"text_speed", Kind::Number, {"schreibmaschine"}, {}},
      {"title_id", Kind::TextRef, {"popup"}, {}},
      {"text_busy_id", Kind::TextRef, {}, {}},
      {"online_status", Kind::Flag, {}, {}},
      {"battery", Kind::Scalar, {}, {}},
      {"is_stop", Kind::Flag, {}, {}},
      {"show_push", Kind::Flag, {"delay"}, {}},
      {"bg_brightness", Kind::Number, {"delay"}, {}},
      {"type_id", Kind::ChatTypeRef, {"chattype"}, {}},
      {"path", Kind::Text, {"bgchange"}, {}},
      {"fadein", Kind::Number, {"bgsound", "sound"}, {}},
      {"fadeout", Kind::Number, {"bgsound", "soundoff"}, {}},
      {"loop", Kind::Flag, {"sound"}, {}},
      {"fadesound", Kind::Scalar, {"soundoff"}, {}},
      {"fade_type", Kind::Choice, {"fade"}, {"in", "out"}},
      {"fade_time", Kind::Number, {"fade"}, {}},
      {"delay_notification", Kind::Number, {"notification"}, {}},
      {"next_chapter_id", Kind::Number, {"chapterend"}, {}},
      {"achievement_id", Kind::AchievementRef, {"decision"}, {}},
      {"variables", Kind::Changes, {"decision"}, {}},
      {"variable_id", Kind::VariableRef, {"condition", "input"}, {}},
      {"condition_type", Kind::Choice, {"condition"}, {"lt", "gt", "eq", "ne", "like"}},
      {"condition_value", Kind::Scalar, {"condition"}, {}},
  };
  return all;
}

}  // namespace

const std::vector<std::string_view>& NodeTypes::types() {
  static const std::vector<std::string_view> all = {
      "start",       "text",      "textuser",   "textstatus",      "image",         "decision",
      "input",       "condition", "chapterend", "bgsound",         "sound",         "soundoff",
      "chattype",    "delay",     "fadetext",   "payment",         "bgchange",      "popup",
      "gameover",    "social",    "anruf",      "schreibmaschine", "pictureseries", "fade",
      "notification"};
  return all;
}

// Compares the whole name and its case, so "Text" is not a type although "text" is.
bool NodeTypes::isType(std::string_view type) {
  const auto& all = types();
  return std::find(all.begin(), all.end(), type) != all.end();
}

// The pointer leads into the static table, so the caller must not free it and may keep it.
const NodeTypes::Field* NodeTypes::field(std::string_view name) {
  for (const Field& candidate : fields()) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

// Takes `x` for "image" but not for "text", and `battery` for both because its type list is empty.
// The type itself is not verified: an unknown one passes for every field with an empty list, which
// is why isType() has to be asked separately.
bool NodeTypes::allows(const Field& field, std::string_view type) {
  return field.types.empty() ||
         std::find(field.types.begin(), field.types.end(), type) != field.types.end();
}

// Every name returned must also be a row of the field table that allows the type, otherwise the
// type would need a field it may not have. The reverse does not hold: `start` and `input` may
// carry a `text_id` but do not need one. An unknown type gets the same empty list as a type
// without required fields.
std::vector<std::string_view> NodeTypes::required(std::string_view type) {
  if (type == "text" || type == "textuser" || type == "textstatus" || type == "decision" ||
      type == "fadetext" || type == "schreibmaschine" || type == "notification")
    return {"text_id"};
  if (type == "popup") return {"title_id", "text_id"};
  if (type == "image" || type == "bgsound" || type == "sound") return {"filename"};
  if (type == "pictureseries") return {"prefix"};
  if (type == "chattype") return {"type_id"};
  if (type == "bgchange") return {"path"};
  if (type == "condition") return {"variable_id", "condition_type", "condition_value"};
  if (type == "input") return {"variable_id"};
  return {};
}

const std::vector<std::string_view>& NodeTypes::paletteMembers() {
  static const std::vector<std::string_view> all = {"message_left",       "message_right",
                                                    "message_time",       "message_day",
                                                    "texttospeech",       "decision",
                                                    "decision_label",     "busy_label",
                                                    "chatbottom_input",   "chatbottom_input_prompt",
                                                    "header_busy",        "header_on",
                                                    "header_user",        "menu_text",
                                                    "menu_button_active", "menu_button_inactive"};
  return all;
}

const std::vector<std::string_view>& NodeTypes::optionalPaletteMembers() {
  // The time on the player's own bubble, where the contact's time colour would not read (the
  // game falls back to `message_time`); the price on the skip coin (the game has a dark one);
  // the title page's red (the game falls back to #BE0000).
  static const std::vector<std::string_view> all = {"message_time_right", "skip_label",
                                                    "page_title"};
  return all;
}

// The phrases are worded to complete a sentence about what a field expects. The switch has no
// default, so a compiler that warns about unhandled enumerators points here when a Kind is added.
std::string_view NodeTypes::kindName(Kind kind) {
  switch (kind) {
    case Kind::Number:
      return "a number";
    case Kind::Flag:
      return "0 or 1";
    case Kind::Text:
      return "a text";
    case Kind::Scalar:
      return "a number or a text";
    case Kind::Choice:
      return "one of the listed words";
    case Kind::TextRef:
      return "texts {de: ..., en: ...} or a text identifier";
    case Kind::NodeList:
      return "a list of node labels";
    case Kind::VariableRef:
      return "the name of a variable";
    case Kind::AchievementRef:
      return "the label of an achievement";
    case Kind::ChatTypeRef:
      return "the label of a chat type";
    case Kind::Changes:
      return "a list of {variable_id, change_type, change_val}";
  }
  // Reached only by a value that matches no case above.
  return "";
}

}  // namespace vedra::story
