/*
 * Feeds small lock texts and chapters through the id code and checks which number each label ends
 * up with. The first two tests use the lock alone: one writes it out and reads it back, the other
 * gives it two labels with one id. The later two parse a lock, load a story through `storyOf` and
 * hand both to `StoryIds`, which settles the ids while it is constructed and changes the lock it
 * was given, so the order is lock, story, ids, then the checks.
 */
#include "IdLock.h"

#include <gtest/gtest.h>

#include <sstream>

#include "StoryIds.h"
#include "StoryLoader.h"

namespace vedra::story {
namespace {

std::string messages(const Diagnostics& diagnostics) {
  std::ostringstream out;
  diagnostics.print(out);
  return out.str();
}

Story storyOf(const std::string& nodes, Diagnostics& diagnostics) {
  Story story;
  StoryLoader(diagnostics).loadSource("chapter.yaml", "chapter: 1\nnodes:\n" + nodes, story);
  return story;
}

TEST(IdLock, SurvivesItsOwnTextForm) {
  IdLock lock;
  lock.set(IdLock::Table::Nodes, "opening", 1185);
  lock.set(IdLock::Table::Nodes, "hello", 2430);
  lock.set(IdLock::Table::ChatTypes, "torvia", 1);
  // The brackets here and the colon followed by a space in `Ja: wirklich` are characters that a
  // `key: value` text form can trip over, so these identifiers must come back whole.
  lock.setText("Unsere Apps (Ads)", "de", 7529);
  lock.setText("Unsere Apps (Ads)", "en", 7530);
  lock.setText("Ja: wirklich", "de", 7531);

  IdLock again;
  Diagnostics diagnostics;
  ASSERT_TRUE(again.parse("ids.lock", lock.serialize(), diagnostics)) << messages(diagnostics);
  EXPECT_EQ(again.id(IdLock::Table::Nodes, "hello"), 2430);
  EXPECT_EQ(again.id(IdLock::Table::ChatTypes, "torvia"), 1);
  EXPECT_EQ(again.textId("Unsere Apps (Ads)", "en"), 7530);
  EXPECT_EQ(again.textId("Ja: wirklich", "de"), 7531);
  // Ids read by `parse` do not count as a change; only then can a caller tell new ids from loaded
  // ones.
  EXPECT_FALSE(again.changed());
  EXPECT_EQ(again.serialize(), lock.serialize());
}

TEST(IdLock, RejectsAnIdHeldByTwoLabels) {
  IdLock lock;
  Diagnostics diagnostics;
  EXPECT_FALSE(lock.parse("ids.lock", "nodes:\n  a: 5\n  b: 5\n", diagnostics));
  ASSERT_EQ(diagnostics.errorCount(), 1);
  EXPECT_EQ(diagnostics.entries()[0].pos.line, 3);
  EXPECT_NE(diagnostics.entries()[0].message.find("both `a` and `b`"), std::string::npos);
}

TEST(StoryIds, NeverGivesAnIdAgainAndLetsStatedIdsWin) {
  IdLock lock;
  Diagnostics parse;
  // `gone` left the story; `renamed` now states the id its old label `old_name` had.
  ASSERT_TRUE(lock.parse("ids.lock", "nodes:\n  kept: 10\n  gone: 30\n  old_name: 20\n", parse));
  Diagnostics diagnostics;
  const Story story = storyOf(
      "  - {label: fresh, type: chapterend}\n"
      "  - {label: kept, type: chapterend}\n"
      "  - {label: renamed, id: 20, type: chapterend}\n",
      diagnostics);
  StoryIds ids(story, lock, diagnostics);
  EXPECT_FALSE(diagnostics.hasErrors()) << messages(diagnostics);
  EXPECT_EQ(ids.node("kept"), 10);
  EXPECT_EQ(ids.node("renamed"), 20);
  EXPECT_EQ(ids.node("fresh"), 31);  // above `gone`, whose id stays reserved
  EXPECT_EQ(lock.id(IdLock::Table::Nodes, "gone"), 30);
  // The id 20 moved to `renamed`, so the old label must lose it, or the lock would hold 20 twice
  // and fail its own parse next time.
  EXPECT_EQ(lock.id(IdLock::Table::Nodes, "old_name"), std::nullopt);
  EXPECT_TRUE(lock.changed());
}

TEST(StoryIds, RefusesAStatedIdThatBelongsToAnotherLabel) {
  IdLock lock;
  Diagnostics parse;
  ASSERT_TRUE(lock.parse("ids.lock", "nodes:\n  first: 7\n", parse));
  Diagnostics diagnostics;
  const Story story = storyOf(
      "  - {label: first, type: chapterend}\n"
      "  - {label: second, id: 7, type: chapterend}\n",
      diagnostics);
  StoryIds ids(story, lock, diagnostics);
  ASSERT_EQ(diagnostics.errorCount(), 1) << messages(diagnostics);
  // Two header lines, then `first` on 3 and `second` on 4: the node that states the taken id is
  // blamed, and `first` keeps 7.
  EXPECT_EQ(diagnostics.entries()[0].pos.line, 4);
  EXPECT_NE(diagnostics.entries()[0].message.find("belongs to `first`"), std::string::npos);
  EXPECT_EQ(ids.node("first"), 7);
}

}  // namespace
}  // namespace vedra::story
