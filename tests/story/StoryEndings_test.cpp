// Every end of the shipped story is reached by the answers the story states for it: a broken
// branch, a condition that no longer holds or a renamed label fails here.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PlayEngine.h"
#include "tools/story/DefaultKey.h"

namespace vedra {
namespace {

struct Path {
  std::string end;  // label of the node the play must stop at
  std::vector<std::string> decisions;
  std::vector<std::string> inputs;
};

// The answer lists close the last chapter as comments:
//   #   <end label>:
//   #     <decision label> "<typed text>" <decision label> ...
std::vector<Path> statedPaths(const std::string& file) {
  std::ifstream in(file);
  std::vector<Path> paths;
  std::string line;
  bool inList = false;
  while (std::getline(in, line)) {
    if (line.rfind("# Answers that reach every end", 0) == 0) inList = true;
    if (!inList || line.rfind("#   ", 0) != 0) continue;
    std::string body = line.substr(4);
    if (body[0] != ' ' && body.back() == ':') {
      paths.push_back({body.substr(0, body.size() - 1), {}, {}});
      continue;
    }
    if (paths.empty()) continue;
    std::istringstream words(body);
    std::string word;
    while (words >> word) {
      if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        paths.back().inputs.push_back(word.substr(1, word.size() - 2));
      } else {
        paths.back().decisions.push_back(word);
      }
    }
  }
  return paths;
}

class StoryEndings : public ::testing::Test {
 protected:
  void SetUp() override {
    YAML::Node lock = YAML::LoadFile(std::string(VEDRA_TEST_SOURCE_DIR) + "/story/ids.lock");
    for (const auto& entry : lock["nodes"]) {
      ids[entry.first.as<std::string>()] = entry.second.as<int64_t>();
    }
  }
  int64_t id(const std::string& label) {
    auto it = ids.find(label);
    return it == ids.end() ? -1 : it->second;
  }
  std::map<std::string, int64_t> ids;
};

TEST_F(StoryEndings, EveryStatedPathReachesItsEnd) {
  std::vector<Path> paths =
      statedPaths(std::string(VEDRA_TEST_SOURCE_DIR) + "/story/chapter29.yaml");
  ASSERT_GE(paths.size(), 6u) << "the story states the answers for each of its ends";
  for (const Path& path : paths) {
    SCOPED_TRACE(path.end);
    play::PlayEngine::Options options;
    options.database = std::string(VEDRA_TEST_ASSETS_DIR) + "/db/TorviaDB.db";
    options.key = DEFAULT_DB_PASS;
    options.language = "en";
    options.inputs = path.inputs;
    for (const std::string& label : path.decisions) {
      ASSERT_GE(id(label), 0) << "no node is labelled " << label;
      options.choiceIds.push_back(id(label));
    }
    play::PlayEngine::Result result = play::PlayEngine::run(options);
    std::ostringstream transcript;
    play::PlayEngine::print(result, transcript);
    std::string tail = transcript.str();
    if (tail.size() > 1500) tail = tail.substr(tail.size() - 1500);
    EXPECT_EQ(result.code, play::PlayEngine::EXIT_END) << tail;
    EXPECT_EQ(result.stoppedAt, id(path.end)) << tail;
    // What is typed after the name (the lock's code) goes out as the player's own message.
    for (size_t i = 1; i < path.inputs.size(); ++i) {
      EXPECT_NE(transcript.str().find(" right  " + path.inputs[i] + "\n"), std::string::npos)
          << path.inputs[i];
    }
  }
}

}  // namespace
}  // namespace vedra
