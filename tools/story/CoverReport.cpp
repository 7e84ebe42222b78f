/*
 * Turns the outcome of a story cover into a report in three forms: plain text, JSON and a single
 * HTML page. The three writers read the same graph and result, change neither, and keep nothing
 * between calls, so they can run in any order. Node hits are looked up by the node's index and
 * taken options by the node's id, so the result has to come from the very graph the report holds.
 * The meaning of the numbers follows the mode: in random mode a hit counts runs, otherwise it
 * counts ways through the story. Small helpers shared by the writers shorten texts, format waits
 * and counts, and explain why a node was missed.
 */
#include "CoverReport.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "model/Values.h"

namespace vedra::story {
namespace {

using EndKind = CoverResult::EndKind;

// The word shown for a kind of end in all three formats; JSON readers get it as the "kind" value,
// so changing a word changes that output too. Any kind not named in the switch comes out as
// "loop".
const char* kindWord(EndKind kind) {
  switch (kind) {
    case EndKind::End:
      return "end";
    case EndKind::GameOver:
      return "game over";
    case EndKind::DeadEnd:
      return "dead end";
    default:
      return "loop";
  }
}

// Fixed notation with the given number of decimals, so fixed(12.345, 1) gives "12.3" and a tiny
// value gives "0.0" rather than an exponent.
std::string fixed(double value, int digits) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(digits) << value;
  return out.str();
}

// Makes text fit for HTML content and double-quoted attributes. The input is read one character at
// a time and the result built apart, so the ampersands written here are not escaped again; calling
// it twice on the same text would do that.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Whole runs as a number; path counts of an exhaustive cover grow large.
std::string count(double value) {
  // Below 1e15 a double still holds whole numbers exactly, so rounding to an integer loses no
  // digit. From there on three significant digits are printed, such as 1.23e+18, which also keeps
  // huge counts away from the int64_t conversion.
  if (value < 1e15) return std::to_string(static_cast<int64_t>(std::llround(value)));
  std::ostringstream out;
  out << std::setprecision(3) << value;
  return out.str();
}

}  // namespace

// A length of time in the largest fitting unit. The unit is chosen before rounding, so 59,700 ms
// reads "60 s", not "1 min". Minutes round to the nearest: 89,999 ms is "1 min" and 90,000 ms is
// "2 min". From an hour up one decimal is kept, so 5,400,000 ms is "1.5 h".
std::string CoverReport::duration(int64_t ms) {
  if (ms < 60'000) return std::to_string((ms + 500) / 1000) + " s";
  if (ms < 3'600'000) return std::to_string((ms + 30'000) / 60'000) + " min";
  return fixed(static_cast<double>(ms) / 3'600'000.0, 1) + " h";
}

// A one-line hint at what a node holds, cut to the given number of words. The first payload key
// that matches decides: the text in the chosen language, then a file name or prefix in square
// brackets. A condition node is spelled out as variable, comparison and value; a node with none of
// these gives an empty string.
std::string CoverReport::gist(const StoryGraph& graph, const StoryGraph::Node& node,
                              const std::string& language, size_t words) {
  const nlohmann::json& payload = node.payload;
  std::string text;
  if (payload.contains("text_id")) {
    text = graph.text(Values::toText(payload["text_id"]), language);
  } else if (payload.contains("filename")) {
    text = "[" + Values::toText(payload["filename"]) + "]";
  } else if (payload.contains("prefix")) {
    text = "[" + Values::toText(payload["prefix"]) + "]";
  } else if (node.type == "condition") {
    const std::string variable = Values::toText(Values::member(payload, "variable_id"));
    // Starts as the id, so a condition on a variable the graph doesn't list still shows which one
    // is meant.
    std::string name = variable;
    for (const auto& v : graph.variables) {
      if (std::to_string(v.id) == variable) name = v.name;
    }
    // dump() writes the value as JSON, so a string keeps its quotes and can be told from a number.
    text = name + " " + Values::toText(Values::member(payload, "condition_type")) + " " +
           Values::member(payload, "condition_value").dump();
  }
  // Looks for a backslash followed by the letter n, two characters in the text, not a real line
  // break. The stream below splits at white space only, so without this the words on both sides
  // would stick together as one.
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
    text.replace(at, 2, " ");
  std::istringstream in(text);
  std::string word, out;
  size_t taken = 0;
  while (in >> word) {
    // The test sees the count before this word, so the ellipsis appears only when there is a word
    // too many: with a limit of 2, "a b" stays as it is and "a b c" becomes "a b …".
    if (taken++ == words) {
      out += " …";
      break;
    }
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

// The choices as a command for the play tool, ready to be repeated. The JSON writer uses
// playArguments directly and so leaves out the leading word.
std::string CoverReport::answers(const std::vector<StoryWalk::Choice>& choices) const {
  return "play " + playArguments(choices);
}

// The text column for a missed node or option. A node that isn't behind a game over gets its gist;
// for the others the reason says more than the text. The order of the tests matters: whether game
// overs were closed in this cover is asked first, because only then does it make sense to tell the
// restart chapter, whose game over leads back, from a game over that was not reached.
std::string CoverReport::whyUnreached(const StoryGraph::Node& node, size_t words) const {
  if (!graph_.behindGameOver(node)) return gist(graph_, node, language_, words);
  if (!result_.closedGameOvers) return "behind a game over (--close-game-overs follows it)";
  if (node.chapter == StoryWalk::RESTART_CHAPTER) {
    return "behind the chapter-29 game over, which only starts the night again";
  }
  return "behind a game over no play reached";
}

// Names the node with its id and chapter, since labels alone may not be enough to find it. An end
// may carry no node, which is why the pointer is tested before use.
std::string CoverReport::endName(const CoverResult::End& end) const {
  if (!end.node) return "(no node)";
  return graph_.nameOf(*end.node) + " (#" + std::to_string(end.node->id) + ", chapter " +
         std::to_string(end.node->chapter) + ")";
}

// In "every" mode a bare path count, otherwise runs with their percentage: 25 of 1000 runs gives
// "25 runs (2.5 %)". The max keeps a result with zero runs from dividing by zero.
std::string CoverReport::share(double value) const {
  if (result_.mode == "every") return count(value) + (value == 1 ? " path" : " paths");
  return count(value) + " runs (" + fixed(100.0 * value / std::max(1, result_.runs), 1) + " %)";
}

// 0 only when the result counts as complete and no end is left unreached, otherwise 1. The HTML
// verdict is taken from here, so the page and the exit code can't disagree.
int CoverReport::exitCode() const {
  return result_.complete() && result_.unreachedEnds(graph_).empty() ? 0 : 1;
}

// Writes the report for a terminal: a summary, the ends with their waits and costs, the ends
// missed, the dead ends, then the nodes and options left over. The missed-ends and dead-ends
// headings appear only when there is something under them; the last two lists are always headed,
// with their size.
void CoverReport::text(std::ostream& out) const {
  size_t reached = 0;
  for (double hit : result_.hits) reached += hit > 0 ? 1 : 0;
  out << "cover of " << source_ << ": ";
  if (result_.mode == "random") {
    out << result_.runs << " random runs (seed " << result_.seed << ", " << result_.threads
        << " threads)";
  } else {
    out << "every answer (" << result_.runs << " points of the story, " << count(result_.paths)
        << " ways through)";
  }
  if (result_.closedGameOvers) out << ", game overs closed";
  out << " in " << fixed(result_.seconds, 2) << " s\n";
  out << "nodes reached: " << reached << " of " << graph_.order.size() << "\n\n";

  out << "Ends and game overs (reached; busy waits on the way: median / longest; Skipcoins to "
         "skip them all: median / most):\n";
  for (const CoverResult::End& end : result_.ends) {
    if (end.kind != EndKind::End && end.kind != EndKind::GameOver) continue;
    // The median comes in seconds and the longest wait in milliseconds, while duration() takes
    // milliseconds, hence the factor on the first only.
    out << "  " << std::left << std::setw(10) << kindWord(end.kind) << endName(end) << "\n"
        << "            " << share(end.reached) << "; wait "
        << duration(end.medianWaitSeconds() * 1000) << " / " << duration(end.longestWaitMs) << "; "
        << end.medianCoins() << " / " << end.mostCoins() << " Skipcoins\n"
        << "            " << answers(end.shortest) << "\n";
  }
  const auto missing = result_.unreachedEnds(graph_);
  if (!missing.empty()) {
    out << "\nEnds no play reaches:\n";
    for (const StoryGraph::Node* node : missing) {
      // Both words are padded to ten characters, the same width as the kind column of the ends
      // above.
      out << "  " << (node->type == "gameover" ? "game over " : "end       ")
          << graph_.nameOf(*node) << " (#" << node->id << ", chapter " << node->chapter << ")\n";
    }
  }
  // Dead ends and loops share this list. The flag delays the heading until the first of them turns
  // up.
  bool header = false;
  for (const CoverResult::End& end : result_.ends) {
    if (end.kind == EndKind::End || end.kind == EndKind::GameOver) continue;
    if (!header) out << "\nDead ends:\n";
    header = true;
    out << "  " << endName(end) << ": " << end.why << "; " << share(end.reached) << "\n"
        << "            " << answers(end.shortest) << "\n";
  }

  std::vector<const StoryGraph::Node*> unreached, untaken;
  for (const StoryGraph::Node* node : graph_.order) {
    if (result_.hits[node->index] == 0) unreached.push_back(node);
    // Tested apart from the hits, because being taken is recorded separately, by id. A decision
    // node can therefore stand in both lists.
    if (node->type == "decision" && !result_.taken.count(node->id)) untaken.push_back(node);
  }
  out << "\nNodes never reached (" << unreached.size() << "):\n";
  for (const StoryGraph::Node* node : unreached) {
    out << "  chapter " << std::setw(3) << node->chapter << "  " << graph_.nameOf(*node) << " ("
        << node->type << ") " << whyUnreached(*node, 8) << "\n";
  }
  out << "\nDecision options never taken (" << untaken.size() << "):\n";
  for (const StoryGraph::Node* node : untaken) {
    out << "  chapter " << std::setw(3) << node->chapter << "  " << graph_.nameOf(*node) << " \""
        << gist(graph_, *node, language_) << "\"\n";
  }
}

// Writes the same findings for other programs. The ordered JSON type keeps the keys in the order
// they are set here, so two reports can be compared line by line.
void CoverReport::json(std::ostream& out) const {
  nlohmann::ordered_json doc;
  doc["source"] = source_;
  doc["mode"] = result_.mode;
  doc["close_game_overs"] = result_.closedGameOvers;
  // Only a random cover depends on a seed, so readers must expect the key to be absent otherwise.
  if (result_.mode == "random") doc["seed"] = result_.seed;
  doc["runs"] = result_.runs;
  doc["paths"] = result_.paths;
  doc["seconds"] = result_.seconds;
  doc["nodes"] = graph_.order.size();
  auto choicesJson = [](const std::vector<StoryWalk::Choice>& choices) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const StoryWalk::Choice& c : choices) {
      nlohmann::ordered_json item;
      item["kind"] = c.kind == StoryWalk::Choice::Kind::Decision ? "decision"
                     : c.kind == StoryWalk::Choice::Kind::Input  ? "input"
                     : c.kind == StoryWalk::Choice::Kind::Close  ? "close"
                                                                 : "restart";
      item["node"] = c.node;
      // The option number is written only when it is above zero, and the typed text only for an
      // input.
      if (c.index > 0) item["option"] = c.index;
      if (c.kind == StoryWalk::Choice::Kind::Input) item["typed"] = c.typed;
      list.push_back(item);
    }
    return list;
  };
  nlohmann::ordered_json ends = nlohmann::ordered_json::array();
  for (const CoverResult::End& end : result_.ends) {
    nlohmann::ordered_json item;
    item["kind"] = kindWord(end.kind);
    // 0 stands for an end without a node; label and chapter are then left out altogether.
    item["node"] = end.node ? end.node->id : 0;
    if (end.node) item["label"] = graph_.nameOf(*end.node);
    if (end.node) item["chapter"] = end.node->chapter;
    if (!end.why.empty()) item["why"] = end.why;
    item["reached"] = end.reached;
    item["median_wait_s"] = end.medianWaitSeconds();
    item["longest_wait_s"] = end.longestWaitMs / 1000;
    item["median_skipcoins"] = end.medianCoins();
    item["most_skipcoins"] = end.mostCoins();
    item["shortest"] = choicesJson(end.shortest);
    item["play"] = playArguments(end.shortest);
    ends.push_back(item);
  }
  doc["ends"] = ends;
  nlohmann::ordered_json missing = nlohmann::ordered_json::array();
  for (const StoryGraph::Node* node : result_.unreachedEnds(graph_)) missing.push_back(node->id);
  doc["unreached_ends"] = missing;
  nlohmann::ordered_json hits = nlohmann::ordered_json::object();
  nlohmann::ordered_json never = nlohmann::ordered_json::array();
  nlohmann::ordered_json untaken = nlohmann::ordered_json::array();
  // Random hits are divided by the runs, so 250 hits in 1000 runs become 0.25. In the other mode
  // the divisor is 1 and the raw number of ways stays, which can be far above 1.
  const double runs = result_.mode == "random" ? std::max(1, result_.runs) : 1;
  for (const StoryGraph::Node* node : graph_.order) {
    const double hit = result_.hits[node->index];
    hits[std::to_string(node->id)] = hit / runs;
    if (hit == 0) {
      never.push_back({{"node", node->id},
                       {"label", graph_.nameOf(*node)},
                       {"chapter", node->chapter},
                       {"type", node->type}});
    }
    if (node->type == "decision" && !result_.taken.count(node->id)) untaken.push_back(node->id);
  }
  doc["hits"] = hits;  // node id -> share of runs that reached it
  doc["never_reached"] = never;
  doc["never_taken"] = untaken;
  out << doc.dump(2) << "\n";
}

// Writes one page with its style sheet inside, so it can be opened or passed on as a single file.
// Labels, story texts and the source go through escape() on the way out.
void CoverReport::html(std::ostream& out) const {
  size_t reachedNodes = 0;
  std::map<int64_t, std::pair<int, int>> chapters;  // chapter -> reached, all
  for (const StoryGraph::Node* node : graph_.order) {
    const bool hit = result_.hits[node->index] > 0;
    reachedNodes += hit ? 1 : 0;
    // The first access to a chapter creates its pair with both counts at zero. The map is sorted,
    // so the chapter table below comes out in ascending order.
    auto& [reached, all] = chapters[node->chapter];
    reached += hit ? 1 : 0;
    ++all;
  }
  const auto missing = result_.unreachedEnds(graph_);
  const bool ok = exitCode() == 0;
  out << "<!doctype html>\n<html lang=en><head><meta charset=utf-8>\n<title>Cover of "
      << escape(source_) << "</title>\n<style>\n"
      << "body{font:15px/1.45 system-ui,sans-serif;margin:2em auto;max-width:1100px;color:#222;"
         "padding:0 1em}\n"
      << "h1{font-size:1.5em;margin-bottom:.2em}h2{font-size:1.15em;margin-top:1.8em;"
         "border-bottom:1px solid #ddd;padding-bottom:.2em}\n"
      << ".sum{color:#555}.verdict{display:inline-block;padding:.2em .7em;border-radius:4px;"
         "font-weight:600;color:#fff}.good{background:#2f8f46}.bad{background:#b3261e}\n"
      << "table{border-collapse:collapse;width:100%}th,td{text-align:left;padding:.35em .6em;"
         "vertical-align:top;border-bottom:1px solid #eee}th{background:#f6f6f6;font-weight:600}\n"
      << "td.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}\n"
      << ".bar{background:#e8e8e8;height:.7em;border-radius:3px;min-width:8em}"
         ".bar i{display:block;height:100%;border-radius:3px;background:#3b6fb6}\n"
      << "code{font:12.5px ui-monospace,monospace;background:#f4f4f4;padding:.1em .3em;"
         "border-radius:3px;word-break:break-all}\n"
      << ".end{color:#2f8f46;font-weight:600}.over{color:#b3261e;font-weight:600}"
         ".dead{color:#b06d00;font-weight:600}.muted{color:#888}\n"
      << "</style></head><body>\n";
  out << "<h1>Cover of " << escape(source_) << "</h1>\n<p class=sum>";
  if (result_.mode == "random") {
    out << result_.runs << " random play-throughs, seed " << result_.seed << ", " << result_.threads
        << " threads";
  } else {
    out << "every option of every decision: " << result_.runs << " points of the story, "
        << count(result_.paths) << " ways through";
  }
  out << ", " << fixed(result_.seconds, 2) << " s. Nodes reached: " << reachedNodes << " of "
      << graph_.order.size() << ". Waits are the busy waits the player sits through; "
      << "Skipcoins what skipping every one of them costs.</p>\n";
  out << "<p><span class='verdict "
      << (ok ? "good'>every end reached, no dead end" : "bad'>ends unreached or dead ends found")
      << "</span></p>\n";

  out << "<h2>Ends and game overs</h2>\n<table><tr><th>end</th><th>chapter</th><th "
         "class=n>reached</th><th></th><th class=n>wait median</th><th class=n>longest</th>"
         "<th class=n>Skipcoins median</th><th class=n>most</th><th>fewest answers</th></tr>\n";
  // What 100 % means for the ends table: the runs of a random cover, or all ways through
  // otherwise. The rare-nodes list at the bottom measures against it too.
  const double total = result_.mode == "random" ? std::max(1, result_.runs) : result_.paths;
  for (const CoverResult::End& end : result_.ends) {
    if (end.kind != EndKind::End && end.kind != EndKind::GameOver) continue;
    const double part = total > 0 ? 100.0 * end.reached / total : 0;
    out << "<tr><td class=" << (end.kind == EndKind::End ? "end" : "over") << ">"
        << escape(end.node ? graph_.nameOf(*end.node) : "?") << " <span class=muted>"
        << kindWord(end.kind) << "</span></td><td>" << (end.node ? end.node->chapter : 0)
        << "</td><td class=n>" << count(end.reached) << "<br><span class=muted>" << fixed(part, 1)
        << " %</span></td><td><div class=bar><i style='width:"
        << fixed(std::min(100.0, std::max(part, 0.5)), 1) << "%'></i></div></td><td class=n>"
        << duration(end.medianWaitSeconds() * 1000) << "</td><td class=n>"
        << duration(end.longestWaitMs) << "</td><td class=n>" << end.medianCoins()
        << "</td><td class=n>" << end.mostCoins() << "</td><td><code>"
        << escape(answers(end.shortest)) << "</code></td></tr>\n";
  }
  out << "</table>\n";
  if (!missing.empty()) {
    out << "<h2>Ends no play reaches</h2>\n<ul>\n";
    for (const StoryGraph::Node* node : missing) {
      out << "<li class=over>" << escape(graph_.nameOf(*node)) << " <span class=muted>(#"
          << node->id << ", chapter " << node->chapter << ")</span></li>\n";
    }
    out << "</ul>\n";
  }
  bool header = false;
  for (const CoverResult::End& end : result_.ends) {
    if (end.kind == EndKind::End || end.kind == EndKind::GameOver) continue;
    if (!header)
      out << "<h2>Dead ends</h2>\n<table><tr><th>node</th><th>why</th><th "
             "class=n>reached</th><th>fewest answers</th></tr>\n";
    header = true;
    out << "<tr><td class=dead>" << escape(endName(end)) << "</td><td>" << escape(end.why)
        << "</td><td class=n>" << count(end.reached) << "</td><td><code>"
        << escape(answers(end.shortest)) << "</code></td></tr>\n";
  }
  // The table was opened inside the loop by the first dead end, so it is closed only if that
  // happened.
  if (header) out << "</table>\n";

  out << "<h2>Chapters</h2>\n<table><tr><th>chapter</th><th class=n>nodes reached</th><th>"
         "</th></tr>\n";
  for (const auto& [chapter, counts] : chapters) {
    const double part = 100.0 * counts.first / std::max(1, counts.second);
    out << "<tr><td>" << chapter << "</td><td class=n>" << counts.first << " / " << counts.second
        << "</td><td><div class=bar><i style='width:" << fixed(part, 1)
        << "%'></i></div></td></tr>\n";
  }
  out << "</table>\n";

  // Prints a titled table of the nodes that pick accepts, or "none". pick is a plain function
  // pointer, so the lambdas given to it can't capture anything; that is why the result is handed
  // to them as an argument.
  auto listNodes = [&](const char* title,
                       bool (*pick)(const CoverResult&, const StoryGraph::Node&)) {
    std::vector<const StoryGraph::Node*> nodes;
    for (const StoryGraph::Node* node : graph_.order) {
      if (pick(result_, *node)) nodes.push_back(node);
    }
    out << "<h2>" << title << " (" << nodes.size() << ")</h2>\n";
    if (nodes.empty()) {
      out << "<p class=muted>none</p>\n";
      return;
    }
    out << "<table><tr><th>chapter</th><th>label</th><th>type</th><th>text</th></tr>\n";
    for (const StoryGraph::Node* node : nodes) {
      out << "<tr><td>" << node->chapter << "</td><td>" << escape(graph_.nameOf(*node))
          << "</td><td>" << node->type << "</td><td>" << escape(whyUnreached(*node, 14))
          << "</td></tr>\n";
    }
    out << "</table>\n";
  };
  listNodes("Nodes never reached",
            [](const CoverResult& r, const StoryGraph::Node& n) { return r.hits[n.index] == 0; });
  listNodes("Decision options never taken", [](const CoverResult& r, const StoryGraph::Node& n) {
    return n.type == "decision" && !r.taken.count(n.id);
  });
  // Left out of the other mode, where hits count ways through the story and not runs.
  if (result_.mode == "random") {
    out << "<h2>Rarely reached (under 5 % of the runs)</h2>\n<table><tr><th>chapter</th><th>"
           "label</th><th>type</th><th class=n>runs</th><th>text</th></tr>\n";
    for (const StoryGraph::Node* node : graph_.order) {
      const double hit = result_.hits[node->index];
      // Nodes with no hit are already listed above. Multiplying by 20 tests for 5 % without
      // dividing: of 1000 runs, 49 hits give 980 and are listed, while 50 give 1000 and are not.
      if (hit == 0 || hit * 20 >= total) continue;
      out << "<tr><td>" << node->chapter << "</td><td>" << escape(graph_.nameOf(*node))
          << "</td><td>" << node->type << "</td><td class=n>" << count(hit) << "</td><td>"
          << escape(gist(graph_, *node, language_, 14)) << "</td></tr>\n";
    }
    out << "</table>\n";
  }
  out << "</body></html>\n";
}

}  // namespace vedra::story
