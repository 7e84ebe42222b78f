#include "CoverReport.h"

#include <cmath>
#include <iomanip>
#include <sstream>

#include <nlohmann/json.hpp>

#include "model/Values.h"

namespace vedra::story {
namespace {

using EndKind = CoverResult::EndKind;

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

std::string fixed(double value, int digits) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(digits) << value;
  return out.str();
}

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
  if (value < 1e15) return std::to_string(static_cast<int64_t>(std::llround(value)));
  std::ostringstream out;
  out << std::setprecision(3) << value;
  return out.str();
}

}  // namespace

std::string CoverReport::duration(int64_t ms) {
  if (ms < 60'000) return std::to_string((ms + 500) / 1000) + " s";
  if (ms < 3'600'000) return std::to_string((ms + 30'000) / 60'000) + " min";
  return fixed(static_cast<double>(ms) / 3'600'000.0, 1) + " h";
}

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
    std::string name = variable;
    for (const auto& v : graph.variables) {
      if (std::to_string(v.id) == variable) name = v.name;
    }
    text = name + " " + Values::toText(Values::member(payload, "condition_type")) + " " +
           Values::member(payload, "condition_value").dump();
  }
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
    text.replace(at, 2, " ");
  std::istringstream in(text);
  std::string word, out;
  size_t taken = 0;
  while (in >> word) {
    if (taken++ == words) {
      out += " …";
      break;
    }
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

std::string CoverReport::answers(const std::vector<StoryWalk::Choice>& choices) const {
  return "play " + playArguments(choices);
}

std::string CoverReport::endName(const CoverResult::End& end) const {
  if (!end.node) return "(no node)";
  return graph_.nameOf(*end.node) + " (#" + std::to_string(end.node->id) + ", chapter " +
         std::to_string(end.node->chapter) + ")";
}

std::string CoverReport::share(double value) const {
  if (result_.mode == "every") return count(value) + (value == 1 ? " path" : " paths");
  return count(value) + " runs (" + fixed(100.0 * value / std::max(1, result_.runs), 1) + " %)";
}

int CoverReport::exitCode() const {
  return result_.complete() && result_.unreachedEnds(graph_).empty() ? 0 : 1;
}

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
  out << " in " << fixed(result_.seconds, 2) << " s\n";
  out << "nodes reached: " << reached << " of " << graph_.order.size() << "\n\n";

  out << "Ends and game overs (reached; busy waits on the way: median / longest; Skipcoins to "
         "skip them all: median / most):\n";
  for (const CoverResult::End& end : result_.ends) {
    if (end.kind != EndKind::End && end.kind != EndKind::GameOver) continue;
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
      out << "  " << (node->type == "gameover" ? "game over " : "end       ")
          << graph_.nameOf(*node) << " (#" << node->id << ", chapter " << node->chapter << ")\n";
    }
  }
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
    if (node->type == "decision" && !result_.taken.count(node->id)) untaken.push_back(node);
  }
  out << "\nNodes never reached (" << unreached.size() << "):\n";
  for (const StoryGraph::Node* node : unreached) {
    out << "  chapter " << std::setw(3) << node->chapter << "  " << graph_.nameOf(*node) << " ("
        << node->type << ") "
        << (graph_.behindGameOver(*node) ? "behind a game over, which offers no way on"
                                         : gist(graph_, *node, language_))
        << "\n";
  }
  out << "\nDecision options never taken (" << untaken.size() << "):\n";
  for (const StoryGraph::Node* node : untaken) {
    out << "  chapter " << std::setw(3) << node->chapter << "  " << graph_.nameOf(*node) << " \""
        << gist(graph_, *node, language_) << "\"\n";
  }
}

void CoverReport::json(std::ostream& out) const {
  nlohmann::ordered_json doc;
  doc["source"] = source_;
  doc["mode"] = result_.mode;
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
                                                                 : "restart";
      item["node"] = c.node;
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

void CoverReport::html(std::ostream& out) const {
  std::ostringstream body;
  text(body);  // placeholder until the page has its own layout
  out << "<!doctype html><meta charset=utf-8><title>cover</title><pre>" << escape(body.str())
      << "</pre>\n";
}

}  // namespace vedra::story
