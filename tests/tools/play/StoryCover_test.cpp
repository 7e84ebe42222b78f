// The cover's figures on the engine's small stories, where each can be worked out by hand.
#include "StoryCover.h"

#include <gtest/gtest.h>

#include <sstream>

#include "CoverReport.h"
#include "IdLock.h"
#include "StoryGraph.h"
#include "tools/story/DefaultKey.h"

namespace vedra::story {
namespace {

StoryGraph load(const std::string& name) {
  std::string error;
  auto graph = StoryGraph::fromDatabase(std::string(VEDRA_ENGINE_STORIES) + "/" + name + ".db",
                                        DEFAULT_DB_PASS, &error);
  EXPECT_TRUE(graph) << error;
  IdLock lock;
  Diagnostics problems;
  lock.load(std::string(VEDRA_ENGINE_STORIES) + "/" + name + ".lock", problems);
  graph->applyLabels(lock);
  return std::move(*graph);
}

const CoverResult::End* find(const CoverResult& result, const std::string& label,
                             const StoryGraph& graph) {
  for (const auto& end : result.ends) {
    if (end.node && graph.nameOf(*end.node) == label) return &end;
  }
  return nullptr;
}

// 40 s (10 Skipcoins), an hour (75, the most one skip costs) and a day and a half (75).
TEST(StoryCover, WaitsAndSkipcoinsOfThePathsToAnEnd) {
  const StoryGraph graph = load("timing");
  for (const CoverResult& result :
       {StoryCover(graph, {}).every(), StoryCover(graph, {1, 3}).random(50, 9)}) {
    SCOPED_TRACE(result.mode);
    const CoverResult::End* end = find(result, "finish", graph);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->longestWaitMs, (40 + 3600 + 129600) * 1000);
    EXPECT_EQ(end->medianWaitSeconds(), 40 + 3600 + 129600);
    EXPECT_EQ(end->medianCoins(), 10 + 75 + 75);
    EXPECT_EQ(end->reached, result.mode == "every" ? 2 : 50);  // stay or leave
    EXPECT_TRUE(result.complete());
  }
}

TEST(StoryCover, DeadEndsUnreachedNodesAndTheFewestAnswers) {
  const StoryGraph graph = load("branches");
  const CoverResult every = StoryCover(graph, {}).every();
  const CoverResult::End* dead = find(every, "quiet", graph);
  ASSERT_NE(dead, nullptr);
  EXPECT_EQ(dead->kind, CoverResult::EndKind::DeadEnd);
  EXPECT_EQ(dead->why, "it has no successors");
  EXPECT_EQ(playArguments(dead->shortest), "--choices 1,1");
  const CoverResult::End* over = find(every, "lost", graph);
  ASSERT_NE(over, nullptr);
  // The chapter-29 screen is tapped once: the chapter's waits (60 s, 30 s) come twice.
  EXPECT_EQ(over->longestWaitMs, 180'000);
  EXPECT_EQ(over->mostCoins(), 60);
  EXPECT_EQ(playArguments(over->shortest), "--choices 1,2");
  EXPECT_FALSE(every.complete());
  std::vector<std::string> never;
  for (const auto* node : graph.order) {
    if (every.hits[node->index] == 0) never.push_back(graph.nameOf(*node));
  }
  EXPECT_EQ(never, (std::vector<std::string>{"positive", "glad"}));
  CoverReport report(graph, every, "en", "branches.db");
  EXPECT_EQ(report.exitCode(), 1);
  std::ostringstream text;
  report.text(text);
  EXPECT_NE(text.str().find("chapter 1    glad (text) Good."), std::string::npos) << text.str();

  // One random run takes one answer of each choice: the others are listed as never taken.
  const CoverResult once = StoryCover(graph, {}).random(1, 3);
  size_t untaken = 0;
  for (const auto* node : graph.order)
    untaken += node->type == "decision" && !once.taken.count(node->id);
  EXPECT_GE(untaken, 1u);
  // The same seed gives the same findings, however many threads share the runs.
  const CoverResult a = StoryCover(graph, {1, 1}).random(300, 5);
  const CoverResult b = StoryCover(graph, {1, 7}).random(300, 5);
  EXPECT_EQ(a.hits, b.hits);
  ASSERT_EQ(a.ends.size(), b.ends.size());
  for (size_t i = 0; i < a.ends.size(); ++i) {
    EXPECT_EQ(a.ends[i].reached, b.ends[i].reached);
    EXPECT_EQ(playArguments(a.ends[i].shortest), playArguments(b.ends[i].shortest));
  }
}

}  // namespace
}  // namespace vedra::story
