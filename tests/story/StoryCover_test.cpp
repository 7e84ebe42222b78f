// The shipped story under the cover: every answer of every decision reaches one of its ends,
// no play finds a dead end, and the walk the cover uses plays the way the real engine does.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "IdLock.h"
#include "PlayEngine.h"
#include "StoryCover.h"
#include "StoryGraph.h"
#include "tools/story/DefaultKey.h"

namespace vedra {
namespace {

const std::string SHIPPED = std::string(VEDRA_TEST_ASSETS_DIR) + "/db/TorviaDB.db";

TEST(ShippedStoryCover, EveryAnswerReachesAnEndAndEveryEndIsReached) {
  std::string error;
  auto graph = story::StoryGraph::fromDatabase(SHIPPED, DEFAULT_DB_PASS, &error);
  ASSERT_TRUE(graph) << error;
  story::IdLock lock;
  story::Diagnostics problems;
  ASSERT_TRUE(lock.load(std::string(VEDRA_TEST_SOURCE_DIR) + "/story/ids.lock", problems));
  graph->applyLabels(lock);
  const story::CoverResult result = story::StoryCover(*graph, {}).every();
  EXPECT_TRUE(result.complete());
  EXPECT_TRUE(result.unreachedEnds(*graph).empty());
  std::set<std::string> ends;
  for (const auto& end : result.ends) {
    EXPECT_TRUE(end.kind == story::CoverResult::EndKind::End ||
                end.kind == story::CoverResult::EndKind::GameOver)
        << graph->nameOf(*end.node) << ": " << end.why;
    if (end.node) ends.insert(graph->nameOf(*end.node));
  }
  for (const char* end : {"c29_end_dawn", "c29_end_shore", "c29_end_sisters", "c29_end_silence",
                          "c29_gameover", "c3_gameover", "c5_gameover"}) {
    EXPECT_TRUE(ends.count(end)) << end;
  }
  // Only what lies behind a game over stays unplayed: its screen offers no way on.
  for (const auto* node : graph->order) {
    if (result.hits[node->index] == 0) {
      EXPECT_TRUE(graph->behindGameOver(*node)) << node->id;
    }
  }
}

// Seeded random answers from the cover's walk, played by the real engine (database, controller,
// clock): both must stop at the same node having shown the same messages.
TEST(ShippedStoryCover, TheCoversWalkPlaysAsTheEngineDoes) {
  std::string error;
  auto graph = story::StoryGraph::fromDatabase(SHIPPED, DEFAULT_DB_PASS, &error);
  ASSERT_TRUE(graph) << error;
  story::StoryCover cover(*graph, {});
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    story::StoryWalk::Stop stop;
    const auto choices = cover.randomRun(seed, &stop);
    play::PlayEngine::Options options;
    options.database = SHIPPED;
    options.key = DEFAULT_DB_PASS;
    options.language = "en";
    for (const auto& choice : choices) {
      if (choice.kind == story::StoryWalk::Choice::Kind::Decision)
        options.choiceIds.push_back(choice.node);
      if (choice.kind == story::StoryWalk::Choice::Kind::Input)
        options.inputs.push_back(choice.typed);
      if (choice.kind == story::StoryWalk::Choice::Kind::Restart) ++options.restarts29;
    }
    const play::PlayEngine::Result result = play::PlayEngine::run(options);
    ASSERT_NE(stop.node, nullptr);
    EXPECT_EQ(result.stoppedAt, stop.node->id) << result.last;
    EXPECT_EQ(result.code, stop.kind == story::StoryWalk::StopKind::DeadEnd
                               ? play::PlayEngine::EXIT_DEAD_END
                               : play::PlayEngine::EXIT_END)
        << result.last;
  }
}

}  // namespace
}  // namespace vedra
