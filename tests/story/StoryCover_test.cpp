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

TEST(ShippedStoryCover, WithGameOversClosedOnlyWhatFollowsTheChapter29GameOverStaysUnplayed) {
  std::string error;
  auto graph = story::StoryGraph::fromDatabase(SHIPPED, DEFAULT_DB_PASS, &error);
  ASSERT_TRUE(graph) << error;
  story::StoryCover::Options options;
  options.closeGameOvers = true;
  const story::CoverResult result = story::StoryCover(*graph, options).every();
  EXPECT_TRUE(result.complete());
  EXPECT_TRUE(result.closedGameOvers);
  int behindClosed = 0;
  for (const auto* node : graph->order) {
    if (graph->behindGameOver(*node) && node->chapter != story::StoryWalk::RESTART_CHAPTER) {
      ++behindClosed;
      EXPECT_GT(result.hits[node->index], 0) << node->id;  // the lost ends of chapters 3 and 5
    }
    if (result.hits[node->index] == 0) {
      // The chapter-29 game over only starts the night again.
      EXPECT_TRUE(graph->behindGameOver(*node)) << node->id;
      EXPECT_EQ(node->chapter, story::StoryWalk::RESTART_CHAPTER) << node->id;
    }
  }
  EXPECT_GE(behindClosed, 2);
  // The fewest answers to a lost end say how to play them.
  for (const auto& end : result.ends) {
    if (end.node && end.node->type == "chapterend" && graph->behindGameOver(*end.node)) {
      EXPECT_NE(story::playArguments(end.shortest).find("--close-game-overs"), std::string::npos);
    }
  }
}

// Seeded random answers from the cover's walk, played by the real engine (database, controller,
// clock): both must stop at the same node having shown the same messages.
TEST(ShippedStoryCover, TheCoversWalkPlaysAsTheEngineDoes) {
  std::string error;
  auto graph = story::StoryGraph::fromDatabase(SHIPPED, DEFAULT_DB_PASS, &error);
  ASSERT_TRUE(graph) << error;
  for (bool close : {false, true}) {
    story::StoryCover::Options coverOptions;
    coverOptions.closeGameOvers = close;
    story::StoryCover cover(*graph, coverOptions);
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (close ? ", game overs closed" : ""));
      story::StoryWalk::Stop stop;
      const auto choices = cover.randomRun(seed, &stop);
      play::PlayEngine::Options options;
      options.closeGameOvers = close;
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
}

}  // namespace
}  // namespace vedra
