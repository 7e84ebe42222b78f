/*
 * Looks for places where a well-formed story will still play badly and reports each one as a
 * warning. run() calls checks that share no results. checkWalk is the one that plays: it builds a
 * StoryGraph and follows the choices and typed candidates through StoryWalk, whose hooks report
 * what happens between two stops. The other checks read the lists of the Story directly. Those for
 * asset names and contrast also read files, and do nothing when their folder option is empty.
 */
#include "StoryTraps.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unordered_set>

#include "StoryGraph.h"
#include "StoryWalk.h"
#include "model/Values.h"

namespace vedra::story {
namespace {

// Linear light of the lowest byte of value, by the WCAG formula: a straight line for dark bytes, a
// power curve for the rest. Bytes up to 10 take the line (10 / 255 is 0.0392), 11 and above the
// curve.
double channel(uint32_t value) {
  const double c = static_cast<double>(value & 0xFF) / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// channel masks all but the lowest byte, so a shift is enough to pick red, green or blue. The
// weights add up to 1: black gives 0, white gives 1.
double luminance(uint32_t rgb) {
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}

// Takes a colour as an integer, cut to its low 24 bits, or as six hex digits with or without one
// leading `#`; anything else gives none, which makes checkContrast skip the pair.
std::optional<uint32_t> colourOf(const nlohmann::json& value) {
  if (value.is_number_integer()) return static_cast<uint32_t>(value.get<int64_t>() & 0xFFFFFF);
  if (!value.is_string()) return std::nullopt;
  std::string text = value.get<std::string>();
  if (!text.empty() && text[0] == '#') text = text.substr(1);
  // Must come before std::stoul, which throws on text without a number and would accept a sign or
  // a `0x` prefix. After it "BE0000" is sure to parse, to 12451840.
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

std::string hex(uint32_t rgb) {
  // Exactly `#`, six digits and the closing zero: a value above 24 bits would be cut short. The
  // colours passed here come from colourOf, which keeps within that.
  char out[8];
  std::snprintf(out, sizeof out, "#%06X", rgb);
  return out;
}

// Fixed notation with two digits after the point: 4.5 becomes "4.50".
std::string oneDecimal(double value) {
  std::ostringstream out;
  out.precision(2);
  out << std::fixed << value;
  return out.str();
}

}  // namespace

// The lighter colour always goes on top, so the order of the arguments does not matter. Example:
// #BE0000 has a luminance of about 0.109, so on white it gives 1.05 / 0.159, about 6.58.
double StoryTraps::contrast(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

size_t StoryTraps::bubbleLines(const std::string& text) {
  std::string flat = text;
  // A text may hold a line break as the two characters backslash and n; each pair becomes a real
  // break so that getline below splits there. The search goes on from the same place, which now
  // holds the break and cannot match again.
  for (size_t at = flat.find("\\n"); at != std::string::npos; at = flat.find("\\n", at))
    flat.replace(at, 2, "\n");
  size_t lines = 0;
  std::istringstream paragraphs(flat);
  std::string paragraph;
  while (std::getline(paragraphs, paragraph)) {
    std::istringstream words(paragraph);
    std::string word;
    // count starts at 1, so an empty paragraph still takes a line: "a", a blank line and "b" make
    // 3. An empty text has no paragraph at all and gives 0.
    size_t line = 0, count = 1;
    while (words >> word) {
      const size_t length = word.size();
      // The 1 is the space before the word. With 32 characters to a line, 26 used and a word of 5
      // make 32 and fit; a word of 6 starts a new line. A word longer than a line is not split: it
      // counts as one line.
      if (line > 0 && line + 1 + length > BUBBLE_LINE_CHARACTERS) {
        ++count;
        line = length;
      } else {
        line += (line > 0 ? 1 : 0) + length;
      }
    }
    lines += count;
  }
  return lines;
}

void StoryTraps::run() {
  checkWalk();
  checkAdds();
  checkChapters();
  checkWaits();
  checkTextLengths();
  checkAssetNames();
  checkContrast();
}

// Every point a play can reach, each explored once: the traps that need a path.
void StoryTraps::checkWalk() {
  const StoryGraph graph = StoryGraph::fromSources(story_, ids_);
  // Without a start node there is nothing to play, so the check ends without a message.
  if (!graph.node(graph.startId)) return;
  // Many paths lead through the same place. These two sets let each condition set, and each pair
  // of node and variable, be reported once.
  std::set<int64_t> overlapsSeen;
  std::set<std::pair<int64_t, std::string>> quotesSeen;
  StoryWalk::Hooks hooks;
  hooks.overlapping = [&](const std::vector<const StoryGraph::Node*>& set,
                          const std::vector<const StoryGraph::Node*>& holding) {
    // A last branch that holds for every value ("like" an empty text) is the set's "else".
    std::vector<const StoryGraph::Node*> real;
    for (const auto* node : holding) {
      const bool catchAll =
          Values::toText(Values::member(node->payload, "condition_type")) == "like" &&
          Values::toText(Values::member(node->payload, "condition_value")).empty();
      if (!catchAll) real.push_back(node);
    }
    // The set is marked as seen only when it is reported, since insert runs only with two or more
    // real tests. A path on which just one holds therefore does not hide an overlap on a later
    // path.
    if (real.size() < 2 || !overlapsSeen.insert(set.front()->id).second) return;
    std::string names;
    for (const auto* node : real)
      names += (names.empty() ? "`" : ", `") + graph.nameOf(*node) + "`";
    // Placed at the second of the holding tests, the one the walk passes over if the first is
    // picked.
    diag_.warning(real[1]->pos, "conditions " + names +
                                    " hold together on a path play can take; the walk takes `" +
                                    graph.nameOf(*holding.front()) + "` (the lowest id)");
  };
  hooks.quotedBeforeSet = [&](const StoryGraph::Node& node, const std::string& variable) {
    if (!quotesSeen.insert({node.id, variable}).second) return;
    diag_.warning(node.pos, "`" + graph.nameOf(node) + "` quotes %" + variable +
                                "% on a path where no input has set it yet");
  };
  // The hooks are handed over here, so both must be set before this line.
  const StoryWalk walk(graph, hooks);
  std::unordered_set<std::string> seen;
  // Depth-first search over the stops of the walk. Each branch gets its own copy of the state,
  // because choose, type and restart change the state they are given; without the copy the second
  // option would start with the changes of the first.
  std::function<void(const StoryWalk::State&, const StoryWalk::Stop&, int)> explore =
      [&](const StoryWalk::State& at, const StoryWalk::Stop& stop, int depth) {
        // Each stop is one more nested call, so this bounds the stack: a line of play is followed
        // for about 2000 stops and then dropped.
        if (depth > 2000) return;
        // The same nodes, values, typed marks and restarts at the same stop lead to the same
        // future, so the point is explored once. This also ends circles in which nothing changes.
        // A stop without a node counts as 0.
        if (!seen.insert(at.key() + "#" + std::to_string(stop.node ? stop.node->id : 0)).second)
          return;
        if (stop.kind == StoryWalk::StopKind::Decision) {
          for (size_t i = 0; i < stop.options.size(); ++i) {
            StoryWalk::State next = at;
            explore(next, walk.choose(next, stop, i), depth + 1);
          }
        } else if (stop.kind == StoryWalk::StopKind::Input) {
          for (const std::string& typed : walk.candidates(*stop.node)) {
            StoryWalk::State next = at;
            explore(next, walk.type(next, stop, typed), depth + 1);
          }
        } else if (stop.restartable() && at.restarts < 1) {
          StoryWalk::State next = at;
          explore(next, walk.restart(next), depth + 1);
        }
      };
  StoryWalk::State state = walk.newGame();
  const StoryWalk::Stop first = walk.start(state);
  explore(state, first, 0);
}

void StoryTraps::checkAdds() {
  for (const Story::Node& node : story_.nodes) {
    // The empty Json stands for a node without changes and is no array, so the next line skips it.
    const Json& changes = node.payload.contains("variables") ? node.payload["variables"] : Json();
    if (!changes.is_array()) continue;
    for (size_t i = 0; i < changes.size(); ++i) {
      const Json& change = changes[i];
      // Only an `add` of a number is reported; other change types and an `add` of text pass.
      if (!change.is_object() || change.value("change_type", Json()) != "add") continue;
      if (!change.contains("change_val") || !change["change_val"].is_number()) continue;
      SourcePos pos = node.pos;
      std::string variable = "?";
      // The payload does not give the name the author wrote, so it is looked up among the node's
      // references by its JSON pointer, such as `/variables/0/variable_id` for the first change.
      // If none matches, the message keeps `?` and the position of the node.
      const std::string where = "/variables/" + std::to_string(i) + "/variable_id";
      for (const Story::Reference& ref : node.references) {
        if (ref.kind == Story::Reference::Kind::Variable && ref.where.to_string() == where) {
          pos = ref.pos;
          variable = ref.name;
        }
      }
      diag_.warning(pos,
                    "`add` on `" + variable +
                        "`, whose value is read as text at every start: \"0\" + 1 gives \"01\" "
                        "(count with `set`, or compare texts)");
    }
  }
}

void StoryTraps::checkChapters() {
  std::map<int64_t, const Story::Node*> firstOf;
  std::set<int64_t> ended;
  for (const Story::Node& node : story_.nodes) {
    // emplace keeps the first entry, so the warning points at the first node of the chapter in
    // story order.
    firstOf.emplace(node.chapter, &node);
    if (node.type == "chapterend") ended.insert(node.chapter);
  }
  for (const auto& [chapter, node] : firstOf) {
    if (!ended.count(chapter))
      diag_.warning(node->pos, "chapter " + std::to_string(chapter) +
                                   " has no `chapterend`: its end is never reported and no next "
                                   "chapter begins");
  }
}

void StoryTraps::checkWaits() {
  for (const Story::Node& node : story_.nodes) {
    if (!node.payload.contains("delay_busy") || !node.payload["delay_busy"].is_number()) continue;
    const double seconds = node.payload["delay_busy"].get<double>();
    // A wait of exactly 86400 seconds passes; 129600 is reported as 1.50 days.
    if (seconds > LONGEST_WAIT_S)
      diag_.warning(node.pos, "`" + node.label + "` waits " + oneDecimal(seconds / 86400) +
                                  " days: players rarely come back after more than a day");
  }
}

void StoryTraps::checkTextLengths() {
  static const std::set<std::string> bubbles = {"text", "textuser", "decision"};
  std::map<std::string, const Story::Text*> texts;
  // With a repeated identifier the first text counts.
  for (const Story::Text& text : story_.texts) texts.emplace(text.identifier, &text);
  for (const Story::Node& node : story_.nodes) {
    if (!bubbles.count(node.type) || !node.payload.contains("text_id")) continue;
    // Dumping and parsing again turns the payload's Json into the plain nlohmann::json used with
    // Values; the same is done for the names in checkAssetNames.
    auto it = texts.find(Values::toText(nlohmann::json::parse(node.payload["text_id"].dump())));
    if (it == texts.end()) continue;
    // Each language is measured by itself, so one node can give several warnings. Exactly 20 lines
    // still pass.
    for (const auto& [language, value] : it->second->translations) {
      const size_t lines = bubbleLines(value);
      if (lines > BUBBLE_LINES) {
        diag_.warning(node.pos, "the " + language + " text of `" + node.label + "` takes about " +
                                    std::to_string(lines) + " lines; a bubble shows " +
                                    std::to_string(BUBBLE_LINES) + " without scrolling");
      }
    }
  }
}

void StoryTraps::checkAssetNames() {
  if (options_.assetsDir.empty()) return;
  std::set<std::string> pictures, sounds;
  std::error_code ec;
  static const std::regex subTexture(R"(<SubTexture[^>]*\bname="([^"]+)\")");
  // Collects the names first and compares afterwards. The error code keeps an unreadable folder
  // from throwing: the loop stops and ec is dealt with below.
  for (auto it = std::filesystem::recursive_directory_iterator(options_.assetsDir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string ext = it->path().extension().string();
    // Nodes name an asset without folder or extension, so `sounds/door.ogg` counts as `door`. The
    // extensions are compared in lower case only.
    const std::string stem = it->path().stem().string();
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") pictures.insert(stem);
    if (ext == ".ogg" || ext == ".mp3" || ext == ".wav") sounds.insert(stem);
    if (ext == ".xml") {  // the pictures inside a texture atlas
      std::ifstream in(it->path());
      std::stringstream content;
      content << in.rdbuf();
      const std::string text = content.str();
      for (std::sregex_iterator m(text.begin(), text.end(), subTexture), end; m != end; ++m)
        pictures.insert((*m)[1]);
    }
  }
  // After an error the lists may be incomplete, and comparing with them would report assets that
  // do exist. One warning about the folder takes the place of all those.
  if (ec) {
    diag_.warning({options_.assetsDir, 0, 0}, "cannot read the asset folder: " + ec.message());
    return;
  }
  for (const Story::Node& node : story_.nodes) {
    const std::string file =
        node.payload.contains("filename")
            ? Values::toText(nlohmann::json::parse(node.payload["filename"].dump()))
            : "";
    if ((node.type == "sound" || node.type == "bgsound") && !file.empty() && !sounds.count(file))
      diag_.warning(node.pos, "no sound in " + options_.assetsDir + " is called `" + file + "`");
    // A picture may exist only in language versions, so `map` is also found as `map_en`.
    if (node.type == "image" && !file.empty() && !pictures.count(file) &&
        !pictures.count(file + "_en"))
      diag_.warning(node.pos, "no picture in " + options_.assetsDir + " is called `" + file + "`");
    if (node.type == "bgchange" && node.payload.contains("path")) {
      const std::string path = Values::toText(nlohmann::json::parse(node.payload["path"].dump()));
      // An empty path and the word `default` name no picture file and are not looked up.
      if (!path.empty() && path != "default" && !pictures.count(path))
        diag_.warning(node.pos,
                      "no picture in " + options_.assetsDir + " is called `" + path + "`");
    }
    if (node.type == "pictureseries" && node.payload.contains("prefix")) {
      const std::string prefix =
          Values::toText(nlohmann::json::parse(node.payload["prefix"].dump()));
      bool any = false;
      // rfind with position 0 matches only at the very start of the name: prefix `cat` finds
      // `cat_01` but not `bobcat`.
      for (const std::string& name : pictures) any |= name.rfind(prefix, 0) == 0;
      if (!any)
        diag_.warning(node.pos,
                      "no picture in " + options_.assetsDir + " starts with `" + prefix + "`");
    }
  }
}

// Each text colour of a palette on what it is drawn on, in the colours the art gives it (a
// gradient: both ends count): the bubbles in the chat type's own atlas, the bottom bar's input
// frame and skip coin in the layout's (`vedra` for the standard look, else `alternative`). The title
// page's red on the brightest of the typewriter sheet around it. Text of 24 units or more needs
// 3:1, except the bar's thin lines, which always need 4.5:1.
void StoryTraps::checkContrast() {
  if (options_.artDir.empty()) return;
  enum class Art { Chat, Layout };
  // One row of the table: the key of the text colour in the chat type's colors, the atlas whose
  // palette holds the backgrounds, their keys there, and the lowest ratio that passes.
  struct Pair {
    const char* text;
    Art art;
    std::vector<const char*> backgrounds;
    double least;
  };
  static const std::vector<Pair> pairs = {
      {"message_left", Art::Chat, {"left_top", "left_bottom"}, 3.0},
      {"message_right", Art::Chat, {"right_top", "right_bottom"}, 3.0},
      {"message_time", Art::Chat, {"left_top", "left_bottom"}, 4.5},
      {"message_time_right", Art::Chat, {"right_top", "right_bottom"}, 4.5},
      {"texttospeech", Art::Chat, {"pill_fill"}, 3.0},
      {"busy_label", Art::Layout, {"input_fill"}, 4.5},
      {"skip_label", Art::Layout, {"coin_light", "coin_dark"}, 4.5},
      {"page_title", Art::Chat, {"page_sheet"}, 3.0},
  };
  auto palette = [&](const std::string& atlas) {
    std::ifstream in(options_.artDir + "/atlases/" + atlas + ".json");
    if (!in) return nlohmann::json();  // a look without its art here; the art check names it
    // With exceptions switched off a broken file gives a discarded value; it is then treated like
    // a missing one, and the pairs that need it are skipped.
    const nlohmann::json sheet = nlohmann::json::parse(in, nullptr, false);
    return sheet.is_discarded() ? nlohmann::json() : Values::member(sheet, "palette");
  };
  for (const Story::ChatType& type : story_.chatTypes) {
    const nlohmann::json chatArt = palette(type.atlas);
    const nlohmann::json layoutArt = palette(type.defaultType ? "vedra" : "alternative");
    const nlohmann::json colors = nlohmann::json::parse(type.colors.dump());
    for (const Pair& pair : pairs) {
      nlohmann::json value = Values::member(colors, pair.text);
      if (value.is_null() && std::string(pair.text) == "message_time_right") {
        value = Values::member(colors, "message_time");  // what the player's bubble then shows
      }
      if (value.is_null() && std::string(pair.text) == "page_title") {
        value = "#BE0000";  // the title page's red where the look names none
      }
      auto text = colourOf(value);
      if (!text) continue;
      // Each background is judged alone, so a gradient that is too close to the text at one end
      // only is still reported, with the end that fails.
      for (const char* background : pair.backgrounds) {
        const nlohmann::json& art = pair.art == Art::Chat ? chatArt : layoutArt;
        auto behind = colourOf(Values::member(art, background));
        // A palette without this colour leaves nothing to compare with.
        if (!behind) continue;
        const double ratio = contrast(*text, *behind);
        if (ratio < pair.least)
          diag_.warning(type.pos, "chat type `" + type.label + "`: " + pair.text + " " +
                                      hex(*text) + " on " + background + " " + hex(*behind) +
                                      " has a contrast of " + oneDecimal(ratio) + ":1, below " +
                                      oneDecimal(pair.least) + ":1");
      }
    }
  }
}

}  // namespace vedra::story
