#pragma once
// Writes a checked story into a new encrypted database file: the full layout, the settings row
// of a new game, every node "closed" but the start node, the texts in both languages, the
// tables beside the graph and one `nodes_parents` row per edge.
#include <string>

#include "Story.h"
#include "StoryIds.h"

namespace vedra::story {

class StoryDatabase {
 public:
  struct Counts {
    int nodes = 0;
    int texts = 0;
    int edges = 0;
  };

  // path must not exist yet; key is the raw passphrase (16 bytes); stamp goes into `modified`.
  static bool write(const Story& story, const StoryIds& ids, const std::string& path,
                    const std::string& key, const std::string& stamp, Counts* counts,
                    std::string* error);

  // The node's payload with every reference replaced by its id.
  static Json resolvedPayload(const Story::Node& node, const StoryIds& ids);
};

}  // namespace vedra::story
