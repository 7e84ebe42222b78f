#pragma once
// What a content update built from the sources would change in a shipped story, by stable id:
// nodes and texts added, changed and removed. A node a player's save can stand on that goes away
// or changes its type breaks that save (an error); a text changed in one language only likely
// leaves a stale translation (a warning).
#include <ostream>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "StoryGraph.h"

namespace vedra::story {

class StoryDiff {
 public:
  struct Change {
    enum class What { NodeAdded, NodeChanged, NodeRemoved, TextAdded, TextChanged, TextRemoved };
    What what = What::NodeAdded;
    int64_t id = 0;
    std::string name;    // label or text identifier with its language
    std::string detail;  // what changed: "type text -> image", the old and the new text
  };

  StoryDiff(const StoryGraph& before, const StoryGraph& after, std::string beforeName)
      : before_(before), after_(after), beforeName_(std::move(beforeName)) {}

  // Compares the two; problems go to diagnostics.
  std::vector<Change> run(Diagnostics& diagnostics) const;
  static void print(const std::vector<Change>& changes, std::ostream& out);

  // A save stands on the nodes that can be current when the game is closed: every node but the
  // conditions and the chapter ends the walk passes within its step.
  static bool saveCanStandOn(const StoryGraph::Node& node);

 private:
  const StoryGraph& before_;
  const StoryGraph& after_;
  std::string beforeName_;
};

}  // namespace vedra::story
