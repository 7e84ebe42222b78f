// Each trap of the walk shows in a small story of its own, as a warning at its file and line;
// a story that uses the idioms the traps are near (a catch-all last condition, the name asked
// before it is quoted) shows none.
#include "StoryTraps.h"

#include <gtest/gtest.h>

#include <sstream>

#include "StoryCompiler.h"
#include "StoryFixture.h"

namespace vedra::story {
namespace {

struct TrapCase {
  const char* file;  // in tests/fixtures/story/traps/, checked beside tables.yaml
  int line;          // 0: the warning belongs to no line of the file
  const char* fragment;
};

std::string checked(const std::string& file, bool withArt, int* warnings = nullptr) {
  test::StoryFixture fixture;
  fixture.copy("traps/tables.yaml");
  fixture.copy("traps/" + file);
  StoryCompiler::Options options;
  options.storyDir = fixture.storyDir();
  options.assetsDir = test::StoryFixture::fixturePath("traps_assets");
  options.artDir = withArt ? test::StoryFixture::fixturePath("traps_art") : "";
  Diagnostics diagnostics;
  EXPECT_EQ(StoryCompiler(options).check(diagnostics), StoryCompiler::EXIT_OK);
  if (warnings) *warnings = diagnostics.warningCount();
  std::ostringstream all;
  diagnostics.print(all);
  return all.str();
}

TEST(StoryTraps, EachTrapIsWarnedOfAtItsLine) {
  const std::vector<TrapCase> cases = {
      {"overlap.yaml", 10, "conditions `has_le`, `has_ex` hold together on a path play can take"},
      {"add_text.yaml", 8, "`add` on `count`, whose value is read as text at every start"},
      {"no_chapterend.yaml", 3, "chapter 1 has no `chapterend`"},
      {"quote_before_input.yaml", 4,
       "`early` quotes %username% on a path where no input has set it"},
      {"long_wait.yaml", 4, "`later` waits 2.00 days"},
      {"long_text.yaml", 4, "the en text of `speech` takes about 25 lines; a bubble shows 20"},
      {"missing_asset.yaml", 4, "is called `pic_unknown`"},
      {"missing_asset.yaml", 5, "is called `amb_unknown`"},
  };
  for (const TrapCase& c : cases) {
    const std::string out = checked(c.file, false);
    const std::string at = c.file + std::string(":") + std::to_string(c.line) + ":";
    bool found = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      found |= line.find(at) != std::string::npos &&
               line.find(": warning: ") != std::string::npos &&
               line.find(c.fragment) != std::string::npos;
    }
    EXPECT_TRUE(found) << c.file << " should warn at line " << c.line << ": " << c.fragment << "\n"
                       << out;
  }
}

TEST(StoryTraps, TheIdiomsNearTheTrapsAreNoTrap) {
  int warnings = -1;
  const std::string out = checked("fallback.yaml", false, &warnings);
  EXPECT_EQ(warnings, 0) << out;
}

// Grey on grey fails, white on black passes; small text (the time, 18 units) needs 4.5:1, the
// message (30 units) 3:1, the bottom bar's thin lines (the busy line on the input frame, the
// price on the skip coin, from the layout's art) 4.5:1.
TEST(StoryTraps, TextColoursTooFaintOnTheirBubbleAreWarnedOf) {
  const std::string out = checked("fallback.yaml", true);
  EXPECT_NE(
      out.find("chat type `faint`: message_left #555555 on left_top #444444 has a contrast of 1.3"),
      std::string::npos)
      << out;
  for (const char* faint :
       {"message_left #555555 on left_bottom #333333", "busy_label #000001 on input_fill #000000",
        "skip_label #FFF4D6 on coin_light #FFD97A",
        "skip_label #FFF4D6 on coin_dark #C98A1C has a contrast of 2.69"}) {
    EXPECT_NE(out.find(faint), std::string::npos) << faint << "\n" << out;
  }
  EXPECT_EQ(out.find("message_right"), std::string::npos) << out;
  EXPECT_EQ(out.find("message_time"), std::string::npos) << out;
  // The ratios of the guidelines' own examples.
  EXPECT_NEAR(StoryTraps::contrast(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(StoryTraps::contrast(0x777777, 0xFFFFFF), 4.48, 0.01);
  EXPECT_NEAR(StoryTraps::contrast(0x767676, 0xFFFFFF), 4.54, 0.01);
}

// The title page is red on the dark typewriter sheet; a look that names no red of its own gets
// the old one, which does not stand out of the sheet.
TEST(StoryTraps, TheTitlePagesRedIsCheckedOnTheTypewriterSheet) {
  const std::string out = checked("fallback.yaml", true);
  EXPECT_NE(out.find("chat type `faint`: page_title #BE0000 on page_sheet #322D27 has a contrast "
                     "of 2.07:1, below 3.00:1"),
            std::string::npos)
      << out;
}

// The shipped looks read: every text colour of both chat types on its art.
TEST(StoryTraps, TheShippedLooksHaveNoFaintText) {
  Diagnostics diagnostics;
  StoryCompiler::Options options;
  options.storyDir = std::string(VEDRA_TEST_SOURCE_DIR) + "/story";
  options.artDir = std::string(VEDRA_TEST_SOURCE_DIR) + "/art";
  EXPECT_EQ(StoryCompiler(options).check(diagnostics), StoryCompiler::EXIT_OK);
  std::ostringstream all;
  diagnostics.print(all);
  EXPECT_EQ(all.str().find("has a contrast of"), std::string::npos) << all.str();
}

}  // namespace
}  // namespace vedra::story
