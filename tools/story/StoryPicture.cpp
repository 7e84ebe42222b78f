/*
 * Writes a story graph as dot text and has Graphviz turn it into SVG. dot makes two passes over
 * the graph's order: the first groups the shown nodes into one cluster per chapter, the second
 * draws the edges and adds stubs for targets outside the picture. renderSvg feeds that text to
 * Graphviz, and readCoverage can fill the hits that shade the nodes when withCoverage is set. The
 * graph is held by reference, so it must outlive the picture.
 */
#include "StoryPicture.h"

#include <graphviz/gvc.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "CoverReport.h"
#include "model/Values.h"

namespace vedra::story {
namespace {

struct Look {
  const char* shape;
  const char* fill;
  const char* style;
};

Look lookOf(const std::string& type) {
  static const std::map<std::string, Look> looks = {
      {"start", {"house", "#b3e5fc", "filled"}},
      {"text", {"box", "#dcebfa", "rounded,filled"}},
      {"textuser", {"box", "#e3f3dc", "rounded,filled"}},
      {"textstatus", {"box", "#eeeeee", "rounded,filled,dashed"}},
      {"image", {"note", "#fde4ec", "filled"}},
      {"pictureseries", {"note", "#fde4ec", "filled"}},
      {"schreibmaschine", {"note", "#fff8e1", "filled"}},
      {"fadetext", {"note", "#fff8e1", "filled"}},
      {"decision", {"box", "#fff2b3", "filled"}},
      {"condition", {"diamond", "#eadcf5", "filled"}},
      {"input", {"parallelogram", "#ffe0b2", "filled"}},
      {"chapterend", {"box3d", "#e0e0e0", "filled"}},
      {"gameover", {"octagon", "#f6c9c4", "filled,bold"}},
      {"delay", {"hexagon", "#f2f2f2", "filled"}},
      {"popup", {"component", "#fff2b3", "filled"}},
      {"social", {"component", "#e3f3dc", "filled"}},
  };
  auto it = looks.find(type);
  return it == looks.end() ? Look{"ellipse", "#f5f5f5", "filled"} : it->second;
}

// A text for a dot string: quotes and backslashes escaped, line breaks as dot's own.
std::string dotString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Escaping the backslash keeps a text's own `\n` or `\l` visible as typed instead of becoming
    // a dot line break; only real line breaks turn into `\n` below.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Words folded into lines of about this many characters, at most three lines.
std::string fold(const std::string& text, size_t width = 26, int lines = 3) {
  std::istringstream in(text);
  std::string word, line, out;
  int count = 0;
  while (in >> word) {
    // The 1 is the space before the word. A single word wider than the limit still gets a line of
    // its own, because an empty line is never broken. Lengths are bytes, so letters outside ASCII
    // fill a line sooner.
    if (!line.empty() && line.size() + word.size() + 1 > width) {
      // Reached only when another word is waiting, so the ellipsis always stands for text left
      // out. With two lines, the second overflow ends the result.
      if (++count == lines) {
        out += line + " …";
        return out;
      }
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

// White for nodes play never reached, then light to deep blue by the share of plays.
std::string shade(double share) {
  if (share <= 0) return "#ffffff";
  // The square root spreads out the small shares, where most differences would otherwise be too
  // faint: a share of 0.25 gives t = 0.5 and so 168, 195, 236, which is #a8c3ec. Shares above 1
  // are capped.
  const double t = std::sqrt(std::min(1.0, share));
  // Light enough at the deep end for the black labels to stay readable.
  const int r = static_cast<int>(228 - 120 * t), g = static_cast<int>(238 - 85 * t),
            b = static_cast<int>(252 - 32 * t);
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", r, g, b);
  return colour;
}

}  // namespace

bool StoryPicture::shown(const StoryGraph::Node& node) const {
  return !options_.chapter || node.chapter == *options_.chapter;
}

std::string StoryPicture::edgeLabel(const StoryGraph::Node& to) const {
  if (to.type != "condition") return {};
  return CoverReport::gist(graph_, to, options_.language);
}

std::string StoryPicture::nodeStatement(const StoryGraph::Node& node) const {
  const Look look = lookOf(node.type);
  // A condition gets no text in its box because edgeLabel puts its test on the edges that lead
  // into it.
  std::string text =
      node.type == "condition" ? "" : CoverReport::gist(graph_, node, options_.language, 12);
  std::string label = graph_.nameOf(node);
  if (!text.empty()) label += "\n" + fold(text);
  std::string fill = look.fill;
  std::string tooltip =
      graph_.nameOf(node) + " (" + node.type + ", #" + std::to_string(node.id) + ")";
  std::string style = look.style;
  if (options_.withCoverage) {
    auto it = options_.hits.find(node.id);
    const double share = it == options_.hits.end() ? 0 : it->second;
    // With coverage the fill tells the share and no longer the type, which the shape still shows.
    // A node missing from hits counts as never reached, while a tiny share such as 0.0003 prints
    // as 0.0 % and still counts as reached.
    fill = shade(share);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f %%", 100 * share);
    tooltip += ": reached in " + std::string(percent) + " of the plays";
    label += "\n" + std::string(share > 0 ? percent : "never reached");
    if (share <= 0) style += ",dashed";
  }
  std::string out = "  n" + std::to_string(node.id) + " [label=" + dotString(label) +
                    " shape=" + look.shape + " style=" + dotString(style) +
                    " fillcolor=" + dotString(fill) + " tooltip=" + dotString(tooltip);
  if (graph_.isEnd(node)) {
    const bool over = node.type == "gameover";
    out += std::string(" penwidth=3 color=") + (over ? "\"#b3261e\"" : "\"#2f8f46\"");
    // This second fillcolor overrides the one written above, since dot keeps the last value of a
    // repeated attribute. It is left out with coverage, where it would hide the shade.
    if (!over && !options_.withCoverage) out += " fillcolor=\"#c8ecd0\"";
  }
  return out + "];\n";
}

std::string StoryPicture::dot() const {
  std::ostringstream out;
  out << "digraph story {\n"
      << "  graph [rankdir=TB fontname=\"Lato,sans-serif\" fontsize=22 nodesep=0.25 ranksep=0.35 "
         "newrank=true labeljust=l];\n"
      << "  node [fontname=\"Lato,sans-serif\" fontsize=11 margin=\"0.08,0.04\" "
         "color=\"#555555\"];\n"
      << "  edge [fontname=\"Lato,sans-serif\" fontsize=9 color=\"#777777\" arrowsize=0.6];\n";
  std::map<int64_t, std::vector<const StoryGraph::Node*>> chapters;
  for (const StoryGraph::Node* node : graph_.order) {
    if (shown(*node)) chapters[node->chapter].push_back(node);
  }
  for (const auto& [chapter, nodes] : chapters) {
    // The name has to begin with `cluster`: dot draws a box only around subgraphs named that way.
    out << "  subgraph cluster_" << chapter
        << " {\n    label=" << dotString("Chapter " + std::to_string(chapter))
        << " style=\"rounded,filled\" fillcolor=\"#fafafa\" color=\"#bbbbbb\";\n";
    for (const StoryGraph::Node* node : nodes) out << "  " << nodeStatement(*node);
    out << "  }\n";
  }
  // Remembers which stubs are declared, so several edges to one target share a single stub.
  // Missing nodes are filed under the negated id, nodes of other chapters under the id itself.
  std::map<int64_t, bool> stubs;
  for (const StoryGraph::Node* node : graph_.order) {
    if (!shown(*node)) continue;
    for (int64_t childId : node->children) {
      const StoryGraph::Node* child = graph_.node(childId);
      std::string target;
      if (!child) {
        target = "missing" + std::to_string(childId);
        if (!stubs[-childId]) {
          out << "  " << target
              << " [label=" << dotString("#" + std::to_string(childId) + "\nno such node")
              << " shape=plaintext fontcolor=\"#b3261e\"];\n";
          stubs[-childId] = true;
        }
      } else if (!shown(*child)) {
        target = "out" + std::to_string(childId);
        if (!stubs[childId]) {
          out << "  " << target << " [label="
              << dotString("→ " + graph_.nameOf(*child) + "\nchapter " +
                           std::to_string(child->chapter))
              << " shape=plaintext fontcolor=\"#555555\"];\n";
          stubs[childId] = true;
        }
      } else {
        target = "n" + std::to_string(childId);
      }
      out << "  n" << node->id << " -> " << target;
      if (child) {
        const std::string label = edgeLabel(*child);
        if (!label.empty())
          out << " [label=" << dotString(fold(label, 22, 2)) << " fontcolor=\"#6a3d9a\"]";
        if (child->type == "decision") out << " [color=\"#c9a400\"]";
      }
      out << ";\n";
    }
  }
  out << "}\n";
  return out.str();
}

bool StoryPicture::renderSvg(const std::string& path, std::string* error) const {
  const std::string text = dot();
  // Declared before the graph, the context is freed on each way out, and only after the graph has
  // been closed.
  struct Context {
    GVC_t* gvc = gvContext();
    ~Context() { gvFreeContext(gvc); }
  } context;
  Agraph_t* graph = agmemread(text.c_str());
  if (!graph) {
    if (error) *error = "Graphviz could not read the graph";
    return false;
  }
  bool ok = gvLayout(context.gvc, graph, "dot") == 0;
  if (ok) ok = gvRenderFilename(context.gvc, graph, "svg", path.c_str()) == 0;
  if (!ok && error) *error = "Graphviz could not lay out or write " + path;
  // The layout data hangs on the graph, so it has to go before agclose, and both before the
  // context.
  gvFreeLayout(context.gvc, graph);
  agclose(graph);
  return ok;
}

// Adds to hits without clearing it: an id already there is overwritten, and entries read before a
// bad one stay in the map when false comes back.
bool StoryPicture::readCoverage(const std::string& path, std::map<int64_t, double>& hits,
                                std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("hits") || !doc["hits"].is_object()) {
    if (error) *error = path + " is no `cover --json` file (it has no \"hits\")";
    return false;
  }
  for (auto it = doc["hits"].begin(); it != doc["hits"].end(); ++it) {
    char* end = nullptr;
    const long long id = std::strtoll(it.key().c_str(), &end, 10);
    // The whole key must be a number, so `12a` is refused instead of being read as 12.
    if (*end != '\0' || !it.value().is_number()) {
      if (error) *error = path + ": \"hits\" holds node ids and shares";
      return false;
    }
    hits[id] = it.value().get<double>();
  }
  return true;
}

}  // namespace vedra::story
