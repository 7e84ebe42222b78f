#pragma once
// The three forms of a cover's findings: text for the terminal, one self-contained HTML page,
// and JSON (which `graph --coverage` reads back to shade the nodes).
#include <ostream>
#include <string>

#include "StoryCover.h"
#include "StoryGraph.h"

namespace vedra::story {

class CoverReport {
 public:
  CoverReport(const StoryGraph& graph, const CoverResult& result, std::string language,
              std::string source)
      : graph_(graph),
        result_(result),
        language_(std::move(language)),
        source_(std::move(source)) {}

  void text(std::ostream& out) const;
  void html(std::ostream& out) const;
  void json(std::ostream& out) const;

  // 1 when an end of the story is never reached or a play finds a dead end, else 0.
  int exitCode() const;

  // "42 s", "17 min", "3.5 h"
  static std::string duration(int64_t ms);
  // The first words of a node's text (or its file, or its test), for a reader to know it.
  static std::string gist(const StoryGraph& graph, const StoryGraph::Node& node,
                          const std::string& language, size_t words = 8);

 private:
  std::string answers(const std::vector<StoryWalk::Choice>& choices) const;
  std::string endName(const CoverResult::End& end) const;
  // Why a node no play reached: what it says, or the game over it lies behind.
  std::string whyUnreached(const StoryGraph::Node& node, size_t words) const;
  std::string share(double count) const;

  const StoryGraph& graph_;
  const CoverResult& result_;
  std::string language_;
  std::string source_;
};

}  // namespace vedra::story
