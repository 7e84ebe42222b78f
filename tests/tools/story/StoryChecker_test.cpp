/*
 * Runs the story compiler's check over small stories that each hold one deliberate problem, and
 * compares what it reports with a table of expected severity, position and wording. Each row
 * becomes a test of its own: its file is copied with the shared tables into a fresh story folder,
 * checked there, and the collected diagnostics are searched for the expected entry. Errors must
 * also change the exit code, while warnings must not.
 */
#include "StoryChecker.h"

#include <gtest/gtest.h>

#include <sstream>

#include "StoryCompiler.h"
#include "StoryFixture.h"

namespace vedra::story {
namespace {

using Severity = Diagnostics::Severity;

struct BrokenCase {
  const char* file;  // in tests/fixtures/story/broken/, checked beside tables.yaml
  Severity severity;
  // Line and column must match the reported position exactly, so editing a broken story means
  // updating its row.
  int line;
  int column;
  const char* fragment;
};

// GoogleTest prints a parameter through this operator, so a failure names the file instead of
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const BrokenCase& c) {
  return out << c.file;
}

class BrokenStory : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenStory, IsReportedAtItsFileAndLine) {
  const BrokenCase& c = GetParam();
  test::StoryFixture fixture;
  fixture.copy("broken/tables.yaml");
  fixture.copy(std::string("broken/") + c.file);
  StoryCompiler::Options options;
  options.storyDir = fixture.storyDir();
  Diagnostics diagnostics;
  const auto code = StoryCompiler(options).check(diagnostics);
  std::ostringstream all;
  diagnostics.print(all);

  // An error case allows exactly one error, so one mistake must not set off further ones. A
  // warning case allows none and still exits with EXIT_OK.
  const bool error = c.severity == Severity::Error;
  EXPECT_EQ(code, error ? StoryCompiler::EXIT_STORY_ERRORS : StoryCompiler::EXIT_OK) << all.str();
  EXPECT_EQ(diagnostics.errorCount(), error ? 1 : 0) << all.str();
  // An entry counts only when severity, file, line, column and fragment all fit; a problem
  // reported twice fails as well.
  int matches = 0;
  for (const auto& entry : diagnostics.entries()) {
    if (entry.severity == c.severity && entry.pos.file == fixture.storyDir() + "/" + c.file &&
        entry.pos.line == c.line && entry.pos.column == c.column &&
        entry.message.find(c.fragment) != std::string::npos)
      ++matches;
  }
  EXPECT_EQ(matches, 1) << "expected " << c.file << ":" << c.line << ":" << c.column << " \""
                        << c.fragment << "\" in:\n"
                        << all.str();
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfProblem, BrokenStory,
    testing::Values(
        BrokenCase{"unknown_child.yaml", Severity::Error, 5, 21, "`ghost` of `opening` names no"},
        BrokenCase{"missing_language.yaml", Severity::Error, 8, 14, "has no English (en)"},
        BrokenCase{"unknown_type.yaml", Severity::Error, 7, 11,
                   "unknown node type \"chapter_end\""},
        BrokenCase{"unknown_field.yaml", Severity::Error, 5, 5, "unknown payload field `colour`"},
        BrokenCase{"misplaced_field.yaml", Severity::Error, 8, 5,
                   "a `chapterend` node has no field `filename`"},
        BrokenCase{"wrong_value.yaml", Severity::Error, 5, 17, "`delay_busy` takes a number"},
        BrokenCase{"unknown_variable.yaml", Severity::Error, 8, 18,
                   "condition on unknown variable `mood`"},
        BrokenCase{"duplicate_label.yaml", Severity::Error, 8, 5, "duplicate label `end`"},
        BrokenCase{"malformed.yaml", Severity::Error, 6, 10, "YAML syntax"},
        BrokenCase{"unreachable.yaml", Severity::Warning, 8, 5, "reaches node `island`"},
        BrokenCase{"dead_end.yaml", Severity::Warning, 6, 5, "`hello` (text) has no children"},
        BrokenCase{"resting_status.yaml", Severity::Warning, 6, 5,
                   "`status` (textstatus) can be reached"}),
    [](const testing::TestParamInfo<BrokenCase>& info) {
      // Test names must be unique and may not contain a dot, so the extension is cut off:
      // dead_end.yaml becomes dead_end.
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace vedra::story
