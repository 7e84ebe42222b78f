/*
 * Turns YAML text into the rows of a Story and reports what it cannot use, going on after an error
 * so that one run shows many. loadDirectory feeds each file to loadSource, which parses it and
 * hands the root to readSections; from there one reader per section appends rows. loadSource must
 * set story_ and file_ first, because the readers append through the one and pos() names the
 * other. Where a node refers to a node, variable, achievement or chat type, the payload gets a
 * null and a Reference records the place by JSON pointer. Chapters are joined by
 * linkContinuations, which needs the nodes already read.
 */
#include "StoryLoader.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <regex>
#include <set>

#include "NodeTypes.h"
#include "framework/core/Files.h"
#include "utils/connection/local/Schema.h"

namespace vedra::story {
namespace {

using Kind = NodeTypes::Kind;
using Ref = Story::Reference;

// Quoted scalars carry the tag "!"; only plain ones may be read as numbers or booleans.
bool isPlain(const YAML::Node& value) {
  // yaml-cpp gives an unquoted scalar without an explicit tag the tag "?". A value tagged by hand,
  // such as !!str 5, therefore counts as not plain and stays a text.
  return value.IsScalar() && value.Tag() == "?";
}

// Tries hexadecimal, then a decimal integer, then a real, and accepts a form only if it uses up
// the whole text. So 0x1F gives 31, 010 gives 10, 1e3 gives the real 1000 and 12a gives nothing.
std::optional<Json> plainNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // std::from_chars takes a minus but no plus, so +5 would otherwise fail.
  if (*begin == '+') ++begin;
  int64_t whole = 0;
  // With base 16 from_chars does not skip the prefix itself, so it is stepped over here. More than
  // two characters are required, which leaves a bare 0x to the decimal attempts, and they refuse
  // it.
  if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
    auto [ptr, ec] = std::from_chars(begin + 2, end, whole, 16);
    if (ec == std::errc() && ptr == end) return Json(whole);
    return std::nullopt;
  }
  // ptr tells where the parsing stopped: for 1.5 it stands at the point, so the integer is refused
  // and the real is tried. A number too large for 64 bits also fails here and becomes a real.
  auto [ptr, ec] = std::from_chars(begin, end, whole);
  if (ec == std::errc() && ptr == end) return Json(whole);
  double real = 0;
  auto [rptr, rec] = std::from_chars(begin, end, real);
  if (rec == std::errc() && rptr == end) return Json(real);
  return std::nullopt;
}

// A scalar as the author meant it: plain numbers and true/false keep their kind, quoted
// values stay texts.
Json scalarValue(const YAML::Node& value) {
  if (value.IsNull()) return nullptr;
  const std::string& raw = value.Scalar();
  // Must come before the tests for booleans and numbers, else a quoted "true" or "12" would lose
  // its kind as a text.
  if (!isPlain(value)) return raw;
  if (raw == "true" || raw == "True" || raw == "TRUE") return true;
  if (raw == "false" || raw == "False" || raw == "FALSE") return false;
  if (auto number = plainNumber(raw)) return *number;
  return raw;
}

// Builds the comma-separated lists of known names that the error messages show.
std::string joined(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::string_view word : words) out += (out.empty() ? "" : ", ") + std::string(word);
  return out;
}

// Texts keep line breaks as the two characters backslash and n, which the game turns back into
// breaks; a block scalar's real line breaks are stored that way, its final break dropped.
std::string storedText(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::string out;
  // Works on what is left after all trailing breaks were dropped, not just one. A text of line a,
  // line b and two blank lines becomes a, backslash, n, b.
  for (size_t i = 0; i < text.size(); ++i) {
    // Dropping the carriage return makes a Windows line end count as one break, the same as a bare
    // newline.
    if (text[i] == '\r') continue;
    if (text[i] == '\n')
      out += "\\n";
    else
      out += text[i];
  }
  return out;
}

// The pattern is compiled on the first call and then shared by every label check.
const std::regex& labelPattern() {
  static const std::regex pattern("[A-Za-z0-9_]+");
  return pattern;
}

}  // namespace

// yaml-cpp counts lines and columns from 0 and messages count from 1. A node without a mark has
// line -1 and yields 0, 0, the same position used for messages about a whole file.
SourcePos StoryLoader::pos(const YAML::Node& node) const {
  const YAML::Mark mark = node.Mark();
  if (mark.line < 0) return {file_, 0, 0};
  return {file_, mark.line + 1, mark.column + 1};
}

// A file that cannot be read or parsed is reported and the next one is tried. Linking waits until
// the loop is done, so a chapter may continue a node that stands in a file read later than its
// own.
void StoryLoader::loadDirectory(const std::string& dir, Story& story) {
  if (!fw::files::isDirectory(dir)) {
    diag_.error({dir, 0, 0}, "not a story folder");
    return;
  }
  bool any = false;
  for (const std::string& path : fw::files::listFilesRecursive(dir)) {
    // Cuts off the folder and its separator: with dir "story", "story/ch1.yaml" leaves "ch1.yaml",
    // while "story/old/ch1.yaml" leaves "old/ch1.yaml" and is skipped for its slash. The min keeps
    // substr from throwing when the path is no longer than dir.
    const std::string rest = path.substr(std::min(path.size(), dir.size() + 1));
    if (rest.find('/') != std::string::npos || fw::files::extension(path) != "yaml") continue;
    // Set before the reading, so a folder whose only file is unreadable is not also reported as
    // holding none.
    any = true;
    std::string error;
    auto content = fw::files::readText(path, &error);
    if (!content) {
      diag_.error({path, 0, 0}, "cannot read: " + error);
      continue;
    }
    loadSource(path, *content, story);
  }
  if (!any) diag_.error({dir, 0, 0}, "the folder holds no .yaml files");
  linkContinuations(story);
}

// Can run again on the same Story as more folders are read: continuations handled earlier are
// passed over, and their nodes do not gain the child twice.
void StoryLoader::linkContinuations(Story& story) {
  for (Story::Continuation& continuation : story.continuations) {
    if (continuation.linked) continue;
    // Marked before the labels are looked up, so a label not found now is reported once and not
    // tried again by a later call. The nodes it names must therefore be in the story by this
    // point.
    continuation.linked = true;
    for (const std::string& label : continuation.after) {
      auto node = std::find_if(story.nodes.begin(), story.nodes.end(),
                               [&](const Story::Node& n) { return n.label == label; });
      if (node == story.nodes.end()) {
        diag_.error(continuation.pos, "`continues` names `" + label +
                                          "`, which is no node of the story (read the shipped "
                                          "story's folder first)");
        continue;
      }
      // The author may already have listed the chapter's first node as a child by name; a second
      // entry would repeat it.
      const auto children = node->children();
      if (std::any_of(children.begin(), children.end(),
                      [&](const Ref* ref) { return ref->name == continuation.first; }))
        continue;
      // Indexing creates the member as null if it is missing, and the next line turns anything
      // that is no array into an empty one.
      Json& list = node->payload["children"];
      if (!list.is_array()) list = Json::array();
      Ref ref;
      ref.kind = Ref::Kind::Node;
      ref.name = continuation.first;
      // The size before the push is the index of the new slot: with two children present the
      // pointer is /children/2, and the null appended below lands exactly there. Pushing first
      // would shift the pointer by one.
      ref.where = Json::json_pointer("/children/" + std::to_string(list.size()));
      ref.pos = continuation.pos;
      list.push_back(nullptr);
      node->references.push_back(std::move(ref));
    }
  }
}

// Syntax errors, an empty file and a root that is no mapping each end the reading before any row
// is made. The path is added to story.files before parsing, so it is listed even then.
void StoryLoader::loadSource(const std::string& path, const std::string& content, Story& story) {
  // The readers take no Story argument and append through this pointer, so it has to be set before
  // readSections runs.
  story_ = &story;
  file_ = path;
  story.files.push_back(path);
  YAML::Node root;
  try {
    root = YAML::Load(content);
  } catch (const YAML::ParserException& e) {
    diag_.error({path, e.mark.line + 1, e.mark.column + 1}, "YAML syntax: " + e.msg);
    return;
  }
  // A file that is blank or holds only comments parses to null. It is no mapping either, so it
  // must be caught before the next test to get a warning instead of an error.
  if (root.IsNull()) {
    diag_.warning({path, 0, 0}, "the file is empty");
    return;
  }
  if (!root.IsMap()) {
    diag_.error(pos(root), "a story file is a mapping of sections (chapter, nodes, texts, ...)");
    return;
  }
  // Rows stored before an exception stay in the story; only the rest of the file is lost.
  try {
    readSections(root);
  } catch (const YAML::Exception& e) {
    // The reading checks every node's kind before using it; this is the last line of defence.
    diag_.error({path, e.mark.line + 1, e.mark.column + 1}, "cannot read: " + e.msg);
  }
}

// One unknown or repeated section name stops the whole file from being read. Otherwise each
// section is read on its own, and an error in one does not keep the next from being read.
void StoryLoader::readSections(const YAML::Node& root) {
  if (!checkKeys(root,
                 {"chapter", "nodes", "texts", "variables", "achievements", "rewards", "chat_types",
                  "ads", "continues"},
                 "section"))
    return;
  // The chapter is stated once per file and passed to each of its nodes, so without a valid number
  // the nodes are not read at all.
  if (root["nodes"]) {
    const YAML::Node chapter = root["chapter"];
    if (!chapter) {
      diag_.error(pos(root["nodes"]), "`nodes` need the chapter they belong to (`chapter: N`)");
    } else if (auto number = integer(chapter, "`chapter`")) {
      // Nodes of all files share one list, so its length now is the index that this file's first
      // node will get. readContinues uses that index to find the node that opens the chapter.
      const size_t before = story_->nodes.size();
      readNodes(root["nodes"], *number);
      if (root["continues"]) readContinues(root["continues"], *number, before);
    }
  } else if (root["chapter"]) {
    diag_.warning(pos(root["chapter"]), "a chapter without `nodes`");
  }
  if (root["texts"]) readTexts(root["texts"]);
  if (root["variables"]) readVariables(root["variables"]);
  if (root["achievements"]) readAchievements(root["achievements"]);
  if (root["rewards"]) readRewards(root["rewards"]);
  if (root["chat_types"]) readChatTypes(root["chat_types"]);
  if (root["ads"]) readAds(root["ads"]);
}

// Reports every bad key of the mapping, not just the first, and returns false if there was one;
// callers then skip the mapping.
bool StoryLoader::checkKeys(const YAML::Node& map, const std::vector<std::string>& allowed,
                            const std::string& what) {
  bool ok = true;
  std::set<std::string> seen;
  for (auto it = map.begin(); it != map.end(); ++it) {
    // A key that is itself a list or mapping is treated as the empty name, which is then reported
    // as unknown.
    const std::string key = it->first.IsScalar() ? it->first.Scalar() : "";
    // Iterating a yaml-cpp mapping yields a repeated key each time it was written, while a lookup
    // by key finds only one of them, so repeats have to be caught here.
    if (!seen.insert(key).second) {
      diag_.error(pos(it->first), "`" + key + "` is given twice");
      ok = false;
    } else if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      std::string list;
      for (const std::string& name : allowed) list += (list.empty() ? "" : ", ") + name;
      diag_.error(pos(it->first), "unknown " + what + " `" + key + "` (known: " + list + ")");
      ok = false;
    }
  }
  return ok;
}

// Only unquoted integers pass: 12 and 0x10 (16) do, while "12", 12.0 and a number beyond 64 bits
// are errors, the last because plainNumber returns it as a real.
std::optional<int64_t> StoryLoader::integer(const YAML::Node& value, const std::string& what) {
  if (isPlain(value)) {
    auto number = plainNumber(value.Scalar());
    if (number && number->is_number_integer()) return number->get<int64_t>();
  }
  diag_.error(pos(value), what + " takes a whole number");
  return std::nullopt;
}

// In the JSON library true and 1 are not equal, so both spellings are tested. A list, a mapping or
// a quoted "true" matches neither side, is reported and counts as false.
bool StoryLoader::flag(const YAML::Node& value, const std::string& what) {
  const Json scalar = value.IsScalar() ? scalarValue(value) : Json();
  if (scalar == true || scalar == 1) return true;
  if (scalar != false && scalar != 0) diag_.error(pos(value), what + " takes true or false");
  return false;
}

// An absent id is fine and gives none. An id that is no whole number, or is 0 or below, also gives
// none, but with an error.
std::optional<int64_t> StoryLoader::optionalId(const YAML::Node& map) {
  const YAML::Node id = map["id"];
  if (!id) return std::nullopt;
  auto number = integer(id, "`id`");
  if (number && *number <= 0) {
    diag_.error(pos(id), "`id` must be above 0");
    return std::nullopt;
  }
  return number;
}

// Returns the scalar as written, without reading it as a number, so 007 stays "007". A null, such
// as a key with nothing after it, counts as the empty text without an error.
std::string StoryLoader::text(const YAML::Node& value, const std::string& what) {
  if (value.IsScalar()) return value.Scalar();
  if (value.IsNull()) return "";
  diag_.error(pos(value), what + " takes a text");
  return "";
}

// Returns "" once the problem is reported. The callers carry on with the empty label, so the other
// problems of the same row show up in the same run.
std::string StoryLoader::label(const YAML::Node& map, const std::string& key,
                               const std::string& what) {
  const YAML::Node value = map[key];
  // The test for a missing key has to come first, because yaml-cpp throws when the kind of an
  // undefined node is asked for.
  if (!value || !value.IsScalar() || value.Scalar().empty()) {
    diag_.error(pos(map), what + " needs a `" + key + "`");
    return "";
  }
  // regex_match has to cover the whole value, so ch1_start passes and ch1-start does not. Labels
  // are also built into the identifiers of inline texts.
  if (!std::regex_match(value.Scalar(), labelPattern())) {
    diag_.error(pos(value), "`" + key + "` \"" + value.Scalar() +
                                "\" may hold only letters, digits and underscores");
    return "";
  }
  return value.Scalar();
}

// Takes one label or a list of them and only notes them; whether they name nodes is found out in
// linkContinuations, when more files have been read.
void StoryLoader::readContinues(const YAML::Node& value, int64_t chapter, size_t firstNode) {
  Story::Continuation continuation;
  continuation.chapter = chapter;
  continuation.pos = pos(value);
  if (value.IsScalar()) {
    continuation.after.push_back(value.Scalar());
  } else if (value.IsSequence()) {
    for (const YAML::Node& item : value) {
      if (!item.IsScalar()) {
        diag_.error(pos(item), "`continues` names the labels of the nodes the chapter follows");
        return;
      }
      continuation.after.push_back(item.Scalar());
    }
  }
  // Catches the empty list and also a null or a mapping, neither of which matched a branch above.
  if (continuation.after.empty()) {
    diag_.error(continuation.pos, "`continues` names at least one node the chapter follows");
    return;
  }
  // If readNodes stored nothing, the list is as long as before and firstNode points just past its
  // end: 12 nodes before and 12 after leave no nodes[12] to read.
  if (firstNode >= story_->nodes.size()) {
    diag_.error(continuation.pos, "a chapter that `continues` needs nodes of its own");
    return;
  }
  continuation.first = story_->nodes[firstNode].label;
  story_->continuations.push_back(std::move(continuation));
}

void StoryLoader::readNodes(const YAML::Node& list, int64_t chapter) {
  if (!list.IsSequence()) {
    diag_.error(pos(list), "`nodes` is a list of nodes (each item starts with \"- label:\")");
    return;
  }
  for (const YAML::Node& item : list) readNode(item, chapter);
}

// A node without a type is dropped, since the type decides which fields it may have. With a known
// type the node is stored even if some of its fields were refused.
void StoryLoader::readNode(const YAML::Node& map, int64_t chapter) {
  if (!map.IsMap()) {
    diag_.error(pos(map), "a node is a mapping with `label` and `type`");
    return;
  }
  Story::Node node;
  node.pos = pos(map);
  node.chapter = chapter;
  // Has to be read before the fields, because readField names inline texts after the label.
  node.label = label(map, "label", "a node");
  node.fixedId = optionalId(map);
  const YAML::Node type = map["type"];
  if (!type || !type.IsScalar()) {
    diag_.error(node.pos, "node `" + node.label + "` needs a `type`");
    return;
  }
  node.type = type.Scalar();
  if (!NodeTypes::isType(node.type)) {
    diag_.error(pos(type), "unknown node type \"" + node.type +
                               "\" (known: " + joined(NodeTypes::types()) + ")");
    // Kept without its payload, so references to it do not add errors of their own.
    node.payload["children"] = Json::array();
    story_->nodes.push_back(std::move(node));
    return;
  }
  std::set<std::string> seen;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const std::string key = it->first.Scalar();
    // The first value wins: a repeated key is reported and its later value ignored.
    if (!seen.insert(key).second) {
      diag_.error(pos(it->first), "`" + key + "` is given twice in node `" + node.label + "`");
      continue;
    }
    if (key == "label" || key == "id" || key == "type") continue;
    // Kept as a property of the node and not put into the payload, so it does not pass through the
    // field table of NodeTypes.
    if (key == "entry") {
      node.entry = flag(it->second, "`entry`");
      continue;
    }
    readField(node, key, it->first, it->second);
  }
  // Looks at the payload and not at the keys written, so it runs after all fields are read. A
  // reference counts as present through its null placeholder.
  for (std::string_view name : NodeTypes::required(node.type)) {
    if (!node.payload.contains(name))
      diag_.error(node.pos, "a `" + node.type + "` node needs `" + std::string(name) + "`");
  }
  // From here on every stored node has a children entry. It is filled in after the check for
  // required fields, which would otherwise never notice missing children.
  if (!node.payload.contains("children")) node.payload["children"] = Json::array();
  story_->nodes.push_back(std::move(node));
}

// A field must be known, then allowed for the node's type, then hold a value of its kind. A field
// that fails one of the first two tests leaves the payload untouched.
void StoryLoader::readField(Story::Node& node, const std::string& name, const YAML::Node& key,
                            const YAML::Node& value) {
  const NodeTypes::Field* field = NodeTypes::field(name);
  if (!field) {
    diag_.error(pos(key), "unknown payload field `" + name + "`");
    return;
  }
  if (!NodeTypes::allows(*field, node.type)) {
    diag_.error(pos(key), "a `" + node.type + "` node has no field `" + name +
                              "` (it belongs to: " + joined(field->types) + ")");
    return;
  }
  const Json::json_pointer where("/" + name);
  const std::string wrong = "`" + name + "` takes " + std::string(NodeTypes::kindName(field->kind));
  // A list or mapping gives a null here, which no numeric or boolean test below accepts.
  const Json scalar = value.IsScalar() ? scalarValue(value) : Json();
  switch (field->kind) {
    case Kind::Number:
      if (isPlain(value) && scalar.is_number())
        node.payload[name] = scalar;
      else
        diag_.error(pos(value), wrong);
      break;
    case Kind::Flag:
      // true and 1 are both stored as the number 1, false and 0 as 0, so the payload has one form
      // for a flag.
      if (scalar == 0 || scalar == 1 || scalar.is_boolean())
        node.payload[name] = scalar == true || scalar == 1 ? 1 : 0;
      else
        diag_.error(pos(value), wrong);
      break;
    // Stores the characters as written, so an unquoted 12 becomes the text "12"; the Scalar kind
    // below would store it as a number.
    case Kind::Text:
      if (value.IsScalar())
        node.payload[name] = value.Scalar();
      else
        diag_.error(pos(value), wrong);
      break;
    case Kind::Scalar:
      if (value.IsScalar())
        node.payload[name] = scalar;
      else
        diag_.error(pos(value), wrong);
      break;
    case Kind::Choice:
      if (value.IsScalar() && std::find(field->choices.begin(), field->choices.end(),
                                        value.Scalar()) != field->choices.end())
        node.payload[name] = value.Scalar();
      else
        diag_.error(pos(value), "`" + name + "` is one of: " + joined(field->choices));
      break;
    case Kind::TextRef: {
      // Makes the identifier for a text written inline. For a node labelled intro, text_id gives
      // "intro"; a field named title_id loses its last three characters and gives "intro_title".
      // This keeps several texts of one node apart.
      const std::string stem = name == "text_id" ? "" : "_" + name.substr(0, name.size() - 3);
      const std::string identifier = readTextRef(value, node.label + stem, &node, where);
      // An empty identifier means readTextRef has already reported the value, so the field is left
      // out.
      if (!identifier.empty()) node.payload[name] = identifier;
      break;
    }
    case Kind::NodeList:
      readChildren(node, value);
      break;
    case Kind::VariableRef:
    case Kind::AchievementRef:
    case Kind::ChatTypeRef: {
      if (!value.IsScalar() || value.Scalar().empty()) {
        diag_.error(pos(value), wrong);
        break;
      }
      Ref ref;
      ref.kind = field->kind == Kind::VariableRef      ? Ref::Kind::Variable
                 : field->kind == Kind::AchievementRef ? Ref::Kind::Achievement
                                                       : Ref::Kind::ChatType;
      ref.name = value.Scalar();
      // An unquoted 12 gets both the name "12" and the number 12, so it can be resolved either
      // way; a quoted "12" has only the name.
      if (scalar.is_number_integer()) ref.number = scalar.get<int64_t>();
      ref.where = where;
      ref.pos = pos(value);
      // Holds the place that ref.where points to and keeps the field present for the check of
      // required fields.
      node.payload[name] = nullptr;
      node.references.push_back(std::move(ref));
      break;
    }
    case Kind::Changes:
      readChanges(node, value);
      break;
  }
}

// Accepts a list or a single label and keeps the order written.
void StoryLoader::readChildren(Story::Node& node, const YAML::Node& value) {
  node.payload["children"] = Json::array();
  // Nothing after the key, or an unquoted false, means the node has no children. A quoted "false"
  // is taken as a label.
  if (value.IsNull() || (value.IsScalar() && scalarValue(value) == false)) return;
  std::vector<YAML::Node> items;
  if (value.IsScalar()) {
    items.push_back(value);
  } else if (value.IsSequence()) {
    for (const YAML::Node& item : value) items.push_back(item);
  } else {
    diag_.error(pos(value), "`children` takes a list of node labels");
  }
  for (const YAML::Node& item : items) {
    if (!item.IsScalar() || item.Scalar().empty()) {
      diag_.error(pos(item), "a child is the label of a node");
      continue;
    }
    Ref ref;
    ref.kind = Ref::Kind::Node;
    ref.name = item.Scalar();
    const Json scalar = scalarValue(item);
    if (scalar.is_number_integer()) ref.number = scalar.get<int64_t>();
    // The index comes from the payload and not from the position in the YAML list, because refused
    // items get no slot. If the second of three items is refused, the third gets /children/1,
    // matching the null pushed below.
    ref.where = Json::json_pointer("/children/" + std::to_string(node.payload["children"].size()));
    ref.pos = pos(item);
    node.payload["children"].push_back(nullptr);
    node.references.push_back(std::move(ref));
  }
}

// Each accepted change becomes an object in the payload's variables array, with a null variable_id
// and a Reference to it. A change that is refused adds neither, so the two stay in step.
void StoryLoader::readChanges(Story::Node& node, const YAML::Node& value) {
  node.payload["variables"] = Json::array();
  if (!value.IsSequence()) {
    diag_.error(pos(value), "`variables` takes a list of {variable_id, change_type, change_val}");
    return;
  }
  for (const YAML::Node& item : value) {
    if (!item.IsMap() || !checkKeys(item, {"variable_id", "change_type", "change_val"}, "key"))
      continue;
    const YAML::Node variable = item["variable_id"];
    const YAML::Node type = item["change_type"];
    const YAML::Node val = item["change_val"];
    if (!variable || !type || !val) {
      diag_.error(pos(item), "a variable change needs variable_id, change_type and change_val");
      continue;
    }
    if (!type.IsScalar() ||
        (type.Scalar() != "set" && type.Scalar() != "add" && type.Scalar() != "sub")) {
      diag_.error(pos(type), "`change_type` is one of: set, add, sub");
      continue;
    }
    // Taken before the push, so it is the index of the new object: the second accepted change is
    // referred to as /variables/1/variable_id.
    const size_t index = node.payload["variables"].size();
    node.payload["variables"].push_back(
        Json{{"variable_id", nullptr},
             {"change_type", type.Scalar()},
             {"change_val", val.IsScalar() ? scalarValue(val) : Json()}});
    Ref ref;
    ref.kind = Ref::Kind::Variable;
    ref.name = variable.IsScalar() ? variable.Scalar() : "";
    const Json scalar = variable.IsScalar() ? scalarValue(variable) : Json();
    if (scalar.is_number_integer()) ref.number = scalar.get<int64_t>();
    ref.where = Json::json_pointer("/variables/" + std::to_string(index) + "/variable_id");
    ref.pos = pos(variable);
    node.references.push_back(std::move(ref));
  }
}

// A mapping is stored at once as a new text and needs no Reference, as its identifier is made
// here. In both usable cases the identifier itself is returned, not a null placeholder.
std::string StoryLoader::readTextRef(const YAML::Node& value, const std::string& identifier,
                                     Story::Node* node, const Json::json_pointer& where) {
  if (value.IsMap()) {
    readText(value, identifier);
    return identifier;
  }
  if (value.IsScalar() && !value.Scalar().empty()) {
    // Achievements and rewards pass no node, as they have no payload to point into; for them the
    // returned identifier is all that is kept.
    if (node) {
      Ref ref;
      ref.kind = Ref::Kind::Text;
      ref.name = value.Scalar();
      ref.where = where;
      ref.pos = pos(value);
      node->references.push_back(std::move(ref));
    }
    return value.Scalar();
  }
  diag_.error(pos(value), "a text is {de: ..., en: ...} or the identifier of a text");
  return "";
}

void StoryLoader::readTexts(const YAML::Node& map) {
  if (!map.IsMap()) {
    diag_.error(pos(map), "`texts` maps text identifiers to {de: ..., en: ...}");
    return;
  }
  std::set<std::string> seen;
  for (auto it = map.begin(); it != map.end(); ++it) {
    // The first text under an identifier is kept; a repeat in the same section is reported and not
    // read.
    if (!seen.insert(it->first.Scalar()).second) {
      diag_.error(pos(it->first), "text `" + it->first.Scalar() + "` is given twice");
      continue;
    }
    if (!it->second.IsMap()) {
      diag_.error(pos(it->second), "text `" + it->first.Scalar() + "` takes {de: ..., en: ...}");
      continue;
    }
    readText(it->second, it->first.Scalar());
  }
}

// Callers make sure that value is a mapping. Each language key gives a translation, and the
// optional `ids` fixes the row id per language, for example ids: {de: 4, en: 5}.
void StoryLoader::readText(const YAML::Node& value, const std::string& identifier) {
  Story::Text text;
  text.identifier = identifier;
  text.pos = pos(value);
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string key = it->first.Scalar();
    if (key == "ids") {
      if (!it->second.IsMap()) {
        diag_.error(pos(it->second), "`ids` maps languages to fixed text ids");
        continue;
      }
      for (auto id = it->second.begin(); id != it->second.end(); ++id) {
        const std::string language = id->first.Scalar();
        if (language != "de" && language != "en") {
          diag_.error(pos(id->first), "unknown language `" + language + "` (de, en)");
        } else if (auto number = integer(id->second, "a text id")) {
          text.fixedIds[language] = *number;
        }
      }
    } else if (key == "de" || key == "en") {
      if (!it->second.IsScalar()) {
        diag_.error(pos(it->second), "the " + key + " text of `" + identifier + "` is no text");
        continue;
      }
      // emplace leaves an existing entry alone, so the first translation stays and the failed
      // insert reveals the repeat.
      if (!text.translations.emplace(key, storedText(it->second.Scalar())).second)
        diag_.error(pos(it->first), "`" + key + "` is given twice in text `" + identifier + "`");
    } else {
      diag_.error(pos(it->first), "unknown language `" + key + "` in text `" + identifier +
                                      "` (de, en; fixed ids under `ids`)");
    }
  }
  // Checked after all keys are read, as they may come in any order. A text lacking a language is
  // reported but still stored under its identifier.
  for (const char* language : Story::LANGUAGES) {
    if (!text.translations.count(language))
      diag_.error(text.pos, "text `" + identifier + "` has no " +
                                (std::string(language) == "de" ? "German (de)" : "English (en)") +
                                " version");
  }
  story_->texts.push_back(std::move(text));
}

// An item with an unknown or repeated key is skipped whole. A missing type or a bad name is
// reported and the row is stored all the same.
void StoryLoader::readVariables(const YAML::Node& list) {
  if (!list.IsSequence()) {
    diag_.error(pos(list), "`variables` is a list of {name, type, value}");
    return;
  }
  for (const YAML::Node& item : list) {
    if (!item.IsMap() || !checkKeys(item, {"name", "id", "type", "value"}, "key")) continue;
    Story::Variable variable;
    variable.pos = pos(item);
    variable.name = label(item, "name", "a variable");
    variable.fixedId = optionalId(item);
    if (!item["type"])
      diag_.error(variable.pos, "variable `" + variable.name + "` needs a `type`");
    else
      variable.type = text(item["type"], "`type`");
    // Stored as the characters written, so value: 5 and value: "5" give the same text.
    if (item["value"]) variable.value = text(item["value"], "`value`");
    story_->variables.push_back(std::move(variable));
  }
}

void StoryLoader::readAchievements(const YAML::Node& list) {
  if (!list.IsSequence()) {
    diag_.error(pos(list), "`achievements` is a list");
    return;
  }
  for (const YAML::Node& item : list) {
    if (!item.IsMap() ||
        !checkKeys(item, {"label", "id", "title_id", "vedra_points", "chapter_id"}, "key"))
      continue;
    Story::Achievement achievement;
    achievement.pos = pos(item);
    // Read before the title, because an inline title takes its identifier from the label:
    // first_win gives "achievement_first_win_title".
    achievement.label = label(item, "label", "an achievement");
    achievement.fixedId = optionalId(item);
    if (item["title_id"])
      achievement.titleId =
          readTextRef(item["title_id"], "achievement_" + achievement.label + "_title", nullptr,
                      Json::json_pointer());
    else
      diag_.error(achievement.pos, "an achievement needs a `title_id`");
    // integer() has already reported a bad value; the fallback only lets the row be completed. An
    // absent key leaves the member as Story::Achievement sets it up.
    if (item["vedra_points"])
      achievement.vedraPoints = integer(item["vedra_points"], "`vedra_points`").value_or(0);
    if (item["chapter_id"])
      achievement.chapter = integer(item["chapter_id"], "`chapter_id`").value_or(1);
    story_->achievements.push_back(std::move(achievement));
  }
}

void StoryLoader::readRewards(const YAML::Node& list) {
  if (!list.IsSequence()) {
    diag_.error(pos(list), "`rewards` is a list");
    return;
  }
  for (const YAML::Node& item : list) {
    if (!item.IsMap() || !checkKeys(item,
                                    {"label", "id", "kind", "points_needed", "file_name",
                                     "file_ext", "sort", "title_id", "desc_id"},
                                    "key"))
      continue;
    Story::Reward reward;
    reward.pos = pos(item);
    reward.label = label(item, "label", "a reward");
    reward.fixedId = optionalId(item);
    if (item["kind"]) reward.kind = text(item["kind"], "`kind`");
    if (item["points_needed"])
      reward.pointsNeeded = integer(item["points_needed"], "`points_needed`").value_or(0);
    if (item["file_name"]) reward.fileName = text(item["file_name"], "`file_name`");
    if (item["file_ext"]) reward.fileExt = text(item["file_ext"], "`file_ext`");
    if (item["sort"]) reward.sort = integer(item["sort"], "`sort`").value_or(0);
    // Keeps a reward's two inline texts apart: the label map gives "reward_map_title" and
    // "reward_map_desc". Both texts are optional here, unlike an achievement's title.
    const std::string stem = "reward_" + reward.label;
    if (item["title_id"])
      reward.titleId =
          readTextRef(item["title_id"], stem + "_title", nullptr, Json::json_pointer());
    if (item["desc_id"])
      reward.descId = readTextRef(item["desc_id"], stem + "_desc", nullptr, Json::json_pointer());
    story_->rewards.push_back(std::move(reward));
  }
}

void StoryLoader::readChatTypes(const YAML::Node& list) {
  if (!list.IsSequence()) {
    diag_.error(pos(list), "`chat_types` is a list");
    return;
  }
  for (const YAML::Node& item : list) {
    if (!item.IsMap() || !checkKeys(item,
                                    {"label", "id", "name", "username_left", "username_right",
                                     "atlas", "active", "default_type", "colors"},
                                    "key"))
      continue;
    Story::ChatType type;
    type.pos = pos(item);
    type.label = label(item, "label", "a chat type");
    type.fixedId = optionalId(item);
    // Without a name of its own the chat type is called by its label.
    type.name = item["name"] ? text(item["name"], "`name`") : type.label;
    if (item["username_left"]) type.usernameLeft = text(item["username_left"], "`username_left`");
    if (item["username_right"])
      type.usernameRight = text(item["username_right"], "`username_right`");
    if (item["atlas"])
      type.atlas = text(item["atlas"], "`atlas`");
    else
      diag_.error(type.pos, "chat type `" + type.label + "` needs an `atlas`");
    // The key is tested first, so a missing one means false without the error that flag() would
    // report for it.
    type.active = item["active"] && flag(item["active"], "`active`");
    type.defaultType = item["default_type"] && flag(item["default_type"], "`default_type`");
    if (item["colors"])
      readColors(type, item["colors"]);
    else
      diag_.error(type.pos, "chat type `" + type.label + "` needs its `colors`");
    story_->chatTypes.push_back(std::move(type));
  }
}

// Takes required and optional palette members alike, but afterwards only the required ones must
// all be there.
void StoryLoader::readColors(Story::ChatType& type, const YAML::Node& map) {
  if (!map.IsMap()) {
    diag_.error(pos(map), "`colors` maps palette members to colours (\"#RRGGBB\")");
    return;
  }
  const auto& members = NodeTypes::paletteMembers();
  for (auto it = map.begin(); it != map.end(); ++it) {
    const std::string name = it->first.Scalar();
    const auto& optional = NodeTypes::optionalPaletteMembers();
    if (std::find(members.begin(), members.end(), name) == members.end() &&
        std::find(optional.begin(), optional.end(), name) == optional.end()) {
      diag_.error(pos(it->first),
                  "unknown palette member `" + name + "` (known: " + joined(members) + ")");
      continue;
    }
    // In YAML an unquoted # after a space starts a comment, so #FF8800 without quotes arrives as
    // null. It becomes the empty string here and is reported below.
    std::string raw = it->second.IsScalar() ? it->second.Scalar() : "";
    // Rewritten so that plainNumber reads it as hexadecimal: "#FF8800" becomes 0xFF8800, which is
    // 16746496. The 0x form may be written directly.
    if (!raw.empty() && raw[0] == '#') raw = "0x" + raw.substr(1);
    auto number = plainNumber(raw);
    // The upper bound leaves room for three bytes of colour only, so eight digits such as
    // "#FFFF8800" are refused.
    if (!number || !number->is_number_integer() || number->get<int64_t>() < 0 ||
        number->get<int64_t>() > 0xFFFFFF) {
      diag_.error(pos(it->second), "colour `" + name + "` takes \"#RRGGBB\" or 0xRRGGBB");
      continue;
    }
    type.colors[name] = *number;
  }
  // Tests what was stored, so a required member whose colour was refused above is also reported as
  // lacking.
  for (std::string_view member : members) {
    if (!type.colors.contains(member))
      diag_.error(pos(map),
                  "the palette of `" + type.label + "` lacks `" + std::string(member) + "`");
  }
}

// The permitted keys come from the table's schema, so a column added there is accepted without a
// change here; it is read as a text.
void StoryLoader::readAds(const YAML::Node& list) {
  if (!list.IsSequence()) {
    diag_.error(pos(list), "`ads` is a list of rows");
    return;
  }
  std::vector<std::string> columns = schema::columnNames("ads");
  // Rows may not state an id: with the column taken out, checkKeys reports it as unknown and the
  // row is skipped.
  columns.erase(std::remove(columns.begin(), columns.end(), "id"), columns.end());
  for (const YAML::Node& item : list) {
    if (!item.IsMap() || !checkKeys(item, columns, "column")) continue;
    Story::Ad ad;
    ad.pos = pos(item);
    for (auto it = item.begin(); it != item.end(); ++it) {
      const std::string column = it->first.Scalar();
      // The one column read as a whole number. The others go through text(), which keeps digits as
      // written, and columns not given are left out of the row.
      if (column == "db_id")
        ad.columns[column] = integer(it->second, "`db_id`").value_or(0);
      else
        ad.columns[column] = text(it->second, "`" + column + "`");
    }
    story_->ads.push_back(std::move(ad));
  }
}

}  // namespace vedra::story
