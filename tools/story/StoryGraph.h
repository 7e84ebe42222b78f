#pragma once
// A compiled story held in memory for the author tools: every node with its payload and
// successors, the texts in both languages, the variables and the skip prices a new game starts
// with. Read from a built database (cover, diff) or made from the sources (check), so the same
// walk runs on both. Immutable once made; any number of threads may read it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Diagnostics.h"

namespace vedra::story {

class IdLock;
struct Story;
class StoryIds;

struct StoryGraph {
  struct Node {
    int64_t id = 0;
    int64_t chapter = 1;
    std::string type;
    nlohmann::json payload = nlohmann::json::object();
    std::vector<int64_t> children;  // as listed; the walk reads the existing ones by ascending id
    std::string label;              // empty when unknown (a database without its lock file)
    SourcePos pos;                  // where the sources define it, when made from them
    size_t index = 0;               // position in `order`
    std::vector<int64_t> parents;   // nodes that list it as a child
  };
  struct Variable {
    int64_t id = 0;
    std::string name;
    std::string type;
    nlohmann::json value;  // as a new game loads it: text
  };

  std::map<int64_t, Node> nodes;
  std::vector<const Node*> order;  // the nodes by ascending id; Node::index points here
  // identifier -> language -> text, and the row ids of the texts
  std::map<std::string, std::map<std::string, std::string>> texts;
  std::map<std::string, std::map<std::string, int64_t>> textIds;
  std::vector<Variable> variables;
  int64_t startId = 0;          // the node a new game opens
  int64_t skipMultiplier = 10;  // Skipcoins per half minute left
  int64_t skipMax = 75;         // the most one skip costs
  std::string language = "de";  // of a new game

  // Opens a built database read-only; nullopt with the reason when it cannot be read.
  static std::optional<StoryGraph> fromDatabase(const std::string& path, const std::string& key,
                                                std::string* error);
  // The story as the build would write it (ids from the lock, references resolved).
  static StoryGraph fromSources(const Story& story, const StoryIds& ids);
  // Labels from a lock file, for a graph read from a database.
  void applyLabels(const IdLock& lock);

  const Node* node(int64_t id) const;
  // The text of an identifier in a language; the identifier itself when there is none.
  std::string text(const std::string& identifier, const std::string& language) const;
  // "c1_hello" or, without a label, "#1234".
  std::string nameOf(const Node& node) const;
  // The successors the walk reads: existing children, ascending ids.
  std::vector<const Node*> successors(const Node& node) const;
  // An end of the story: a game over, or a chapter end without children that more than a game
  // over leads to (the game-over screen offers no way on, so what follows one is never played).
  bool isEnd(const Node& node) const;
  bool behindGameOver(const Node& node) const;
  // The skip price of a wait of that many ms left, as the game computes it.
  int64_t skipCosts(int64_t remainingMs) const;

 private:
  void index();
};

}  // namespace vedra::story
