// What a content update from changed sources would do to a built story, by id: each kind of
// change on the basic fixture, and the two that matter most to players — a node a save can stand
// on going away or changing its type (an error), a text changed in one language only (a warning).
#include "StoryDiff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DefaultKey.h"
#include "IdLock.h"
#include "StoryCompiler.h"
#include "StoryFixture.h"
#include "StoryIds.h"
#include "StoryLoader.h"

namespace vedra::story {
namespace {

using What = StoryDiff::Change::What;

struct Diffed {
  std::vector<StoryDiff::Change> changes;
  std::string messages;
  bool errors = false;
};

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds the basic fixture, edits its chapter with edit, and compares the sources with the file.
Diffed diffAfter(const std::function<void(std::string&)>& edit) {
  test::StoryFixture fixture;
  fixture.copy("basic");
  StoryCompiler::Options options;
  options.storyDir = fixture.storyDir();
  options.output = fixture.output();
  Diagnostics built;
  EXPECT_EQ(StoryCompiler(options).build(built), StoryCompiler::EXIT_OK);
  std::string chapter = read(fixture.storyDir() + "/chapter01.yaml");
  edit(chapter);
  fixture.write("chapter01.yaml", chapter);

  std::string error;
  auto before = StoryGraph::fromDatabase(fixture.output(), DEFAULT_DB_PASS, &error);
  EXPECT_TRUE(before) << error;
  Diagnostics diagnostics;
  Story story;
  StoryLoader(diagnostics).loadDirectory(fixture.storyDir(), story);
  IdLock lock;
  lock.load(fixture.storyDir() + "/ids.lock", diagnostics);
  StoryIds ids(story, lock, diagnostics);
  EXPECT_FALSE(diagnostics.hasErrors());
  before->applyLabels(lock);
  const StoryGraph after = StoryGraph::fromSources(story, ids);
  Diffed out;
  out.changes = StoryDiff(*before, after, "old.db").run(diagnostics);
  std::ostringstream messages;
  diagnostics.print(messages);
  StoryDiff::print(out.changes, messages);
  out.messages = messages.str();
  out.errors = diagnostics.hasErrors();
  return out;
}

void replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

int count(const Diffed& diffed, What what) {
  int n = 0;
  for (const auto& change : diffed.changes) n += change.what == what;
  return n;
}

TEST(StoryDiff, TheSameSourcesChangeNothing) {
  const Diffed same = diffAfter([](std::string&) {});
  EXPECT_TRUE(same.changes.empty()) << same.messages;
  EXPECT_FALSE(same.errors);
}

TEST(StoryDiff, NamesWhatIsAddedAndChangedWithTheOldAndNewText) {
  const Diffed diffed = diffAfter([](std::string& chapter) {
    replace(chapter, "text_id: {de: \"Hallo\", en: \"Hello\"}",
            "text_id: {de: \"Hallo du\", en: \"Hello you\"}");
    replace(chapter, "    children: [name]\n",
            "    children: [name, aside]\n\n  - label: aside\n    type: text\n"
            "    text_id: {de: \"Nebenbei\", en: \"By the way\"}\n    children: [name]\n");
  });
  EXPECT_FALSE(diffed.errors) << diffed.messages;
  EXPECT_EQ(count(diffed, What::NodeAdded), 1) << diffed.messages;
  EXPECT_EQ(count(diffed, What::TextAdded), 2) << diffed.messages;
  EXPECT_EQ(count(diffed, What::TextChanged), 2) << diffed.messages;
  EXPECT_NE(diffed.messages.find("hello (en): \"Hello\" -> \"Hello you\""), std::string::npos)
      << diffed.messages;
  EXPECT_NE(diffed.messages.find("node changed"), std::string::npos);  // hello's children
  EXPECT_EQ(diffed.messages.find("stale"), std::string::npos);         // both languages changed
}

TEST(StoryDiff, ATextChangedInOneLanguageOnlyWarnsOfAStaleTranslation) {
  const Diffed diffed = diffAfter(
      [](std::string& chapter) { replace(chapter, "en: \"Hello\"", "en: \"Hello there\""); });
  EXPECT_FALSE(diffed.errors);
  EXPECT_NE(diffed.messages.find("warning: text `hello` changed in en only; de may be a stale "
                                 "translation"),
            std::string::npos)
      << diffed.messages;
  EXPECT_NE(diffed.messages.find("chapter01.yaml:11:"), std::string::npos) << diffed.messages;
}

TEST(StoryDiff, ANodeASaveCanStandOnMustNotGoOrChangeItsType) {
  const Diffed removed = diffAfter([](std::string& chapter) {
    replace(chapter,
            "  - label: refuse\n    type: decision\n    text_id: Nein\n    children: [trusting, "
            "doubting]\n",
            "");
    replace(chapter, "children: [agree, refuse]", "children: [agree]");
  });
  EXPECT_TRUE(removed.errors);
  EXPECT_EQ(count(removed, What::NodeRemoved), 1);
  EXPECT_NE(removed.messages.find("old.db: error: node `refuse`"), std::string::npos)
      << removed.messages;
  EXPECT_NE(removed.messages.find("is removed: a save that stands on it breaks"),
            std::string::npos);

  const Diffed retyped = diffAfter([](std::string& chapter) {
    replace(chapter, "  - label: hello\n    type: text", "  - label: hello\n    type: textstatus");
  });
  EXPECT_TRUE(retyped.errors);
  EXPECT_NE(retyped.messages.find("changes its type from text to textstatus"), std::string::npos)
      << retyped.messages;

  // A condition is passed within its step: no save stands on it.
  const Diffed condition = diffAfter(
      [](std::string& chapter) { replace(chapter, "condition_type: ne", "condition_type: lt"); });
  EXPECT_FALSE(condition.errors) << condition.messages;
  EXPECT_EQ(count(condition, What::NodeChanged), 1);
}

}  // namespace
}  // namespace vedra::story
