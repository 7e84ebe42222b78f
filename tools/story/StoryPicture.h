#pragma once
// The story graph as a picture: one box per node, shaped and coloured by its type and labelled
// with its label and the first words of its text; decisions as branches, the tests of conditions
// on the edges into them, chapters as clusters, the ends of the story picked out. With a cover's
// hit counts the nodes are shaded by how often play reached them. Laid out by Graphviz's dot.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "StoryGraph.h"

namespace vedra::story {

class StoryPicture {
 public:
  struct Options {
    std::optional<int64_t> chapter;  // only this chapter (edges out of it as stubs)
    std::map<int64_t, double> hits;  // node id -> share of plays that reached it
    bool withCoverage = false;
    std::string language = "en";
  };

  StoryPicture(const StoryGraph& graph, Options options)
      : graph_(graph), options_(std::move(options)) {}

  // The graph in the dot language.
  std::string dot() const;
  // Lays the graph out and writes it as SVG; false with the reason.
  bool renderSvg(const std::string& path, std::string* error) const;

  // Reads the "hits" of a `cover --json` file; false with the reason.
  static bool readCoverage(const std::string& path, std::map<int64_t, double>& hits,
                           std::string* error);

 private:
  std::string nodeStatement(const StoryGraph::Node& node) const;
  std::string edgeLabel(const StoryGraph::Node& to) const;
  bool shown(const StoryGraph::Node& node) const;

  const StoryGraph& graph_;
  Options options_;
};

}  // namespace vedra::story
