// Text layout with the real Lato fonts from Debian's fonts-lato.
#include "framework/display/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/display/FontLibrary.h"
#include "framework/display/Painter.h"
#include "framework/display/RecordingRenderer.h"
#include "framework/display/Stage.h"

namespace fw {
namespace {

constexpr const char* LATO_LIGHT = "/usr/share/fonts/truetype/lato/Lato-Light.ttf";

class TextFieldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto font = Font::fromFile(LATO_LIGHT);
    ASSERT_NE(font, nullptr);
    FontLibrary::instance().add("Lato-Light", font);
  }
  static std::shared_ptr<TextField> field(const std::string& text, float width = 0) {
    auto tf = std::make_shared<TextField>(width, 0, text, "Lato-Light", 30, 0xFFFFFF);
    tf->setWordWrap(width > 0);
    return tf;
  }
};

TEST_F(TextFieldTest, WrappedHeightGrowsWithTheTextAndLinesStayInsideTheWidth) {
  std::string text = "Ich bin hier.";
  auto short1 = field(text, 300);
  int lines = short1->numLines();
  float height = short1->textHeight();
  EXPECT_EQ(lines, 1);
  for (int i = 0; i < 4; ++i) text += " Wo bist du gerade, und warum antwortest du nicht?";
  auto longer = field(text, 300);
  EXPECT_GT(longer->numLines(), 3);
  EXPECT_NEAR(longer->textHeight(), height * longer->numLines(), 0.5f);
  EXPECT_LE(longer->textWidth(), 300);
  EXPECT_FLOAT_EQ(longer->width(), 300);  // the box, not the text
  EXPECT_FLOAT_EQ(longer->height(), longer->textHeight());

  // Without wrapping the same text is one long line.
  auto oneLine = field(text);
  EXPECT_EQ(oneLine->numLines(), 1);
  EXPECT_GT(oneLine->textWidth(), 1000);
}

// A path too long for its line breaks after a slash, so a folder or file name stays whole.
TEST_F(TextFieldTest, APathBreaksBetweenItsFoldersNotInsideANameOrAfterABlank) {
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"/home/player/.local/share/vedra/vedra-progress.json",
       300,
       {"/home/player/.local/", "share/vedra/", "vedra-progress.json"}},
      {"Saved to /tmp/vedra-data-12/storage/vedra-progress.json",
       420,
       {"Saved to /tmp/vedra-data-12/", "storage/vedra-progress.json"}},
      {"Ich bin hier. Wo bist du?", 200, {"Ich bin hier.", "Wo bist du?"}},
  };
  for (const Case& c : cases) {
    auto tf = field(c.text, c.width);
    EXPECT_EQ(tf->lineTexts(), c.lines) << c.text;
    EXPECT_LE(tf->textWidth(), c.width) << c.text;
  }
}

TEST_F(TextFieldTest, AWordLongerThanTheLineBreaksBetweenCharacters) {
  auto tf = field("Donaudampfschifffahrtsgesellschaftskapitän", 150);
  EXPECT_GT(tf->numLines(), 1);
  EXPECT_LE(tf->textWidth(), 150);
}

TEST_F(TextFieldTest, LetterSpacingChangesTheWidthByOneStepPerGap) {
  auto plain = field("Torvia");
  auto tight = field("Torvia");
  tight->setLetterSpacing(-4);
  auto wide = field("Torvia");
  wide->setLetterSpacing(2);
  // Six letters, five gaps between them.
  EXPECT_NEAR(plain->textWidth() - tight->textWidth(), 5 * 4, 1.01f);
  EXPECT_NEAR(wide->textWidth() - plain->textWidth(), 5 * 2, 1.01f);
}

TEST_F(TextFieldTest, UmlautsAndSharpSAreMeasuredAsGlyphsOfTheirOwn) {
  struct Case {
    const char* with;
    const char* without;
  } cases[] = {{"Grüße", "Grue"}, {"ÄÖÜ", "AOU"}, {"Straße", "Strae"}};
  for (const Case& c : cases) {
    auto a = field(c.with), b = field(c.without);
    EXPECT_GT(a->textWidth(), 0) << c.with;
    // Each umlaut is one glyph as wide as its base letter (give or take kerning); ß adds width.
    if (std::string(c.with) == "ÄÖÜ") {
      EXPECT_NEAR(a->textWidth(), b->textWidth(), 2) << c.with;
    } else {
      EXPECT_GT(a->textWidth(), b->textWidth()) << c.with;
    }
  }
}

TEST_F(TextFieldTest, InvalidUtf8IsReplacedNotDropped) {
  // A stray byte, truncated sequences, a surrogate, past U+10FFFF, overlong, an embedded NUL.
  const std::string broken[] = {
      "a\xff"
      "b",
      "a\xc3"
      "b",
      "a\xe2\x82"
      "b",
      "\xed\xa0\x80",
      "\xf4\x90\x80\x80",
      "\xc0\xaf",
      std::string("a\0b", 3)};
  auto ab = field("ab");
  for (const std::string& text : broken) {
    auto tf = field(text);
    EXPECT_EQ(tf->numLines(), 1) << text;
    EXPECT_GT(tf->textWidth(), 0) << text;
  }
  // The replacement takes room between the two letters.
  EXPECT_GT(field("a\xff"
                  "b")
                ->textWidth(),
            ab->textWidth());
}

TEST_F(TextFieldTest, AlignmentPlacesLinesInsideTheBox) {
  auto left = field("Hallo", 400);
  auto centre = field("Hallo", 400);
  centre->setAlign(TextAlign::Center);
  auto right = field("Hallo", 400);
  right->setAlign(TextAlign::Right);
  float w = left->textWidth();
  EXPECT_NEAR(left->textBounds().x, 0, 0.01f);
  EXPECT_NEAR(centre->textBounds().x, (400 - w) / 2, 1);
  EXPECT_NEAR(right->textBounds().x, 400 - w, 1);
}

TEST_F(TextFieldTest, NewlinesStartLinesAndAnUnknownFontDrawsNothing) {
  EXPECT_EQ(field("eins\nzwei\r\ndrei")->numLines(), 3);
  EXPECT_EQ(field("")->numLines(), 0);
  EXPECT_EQ(field("")->textHeight(), 0);
  auto missing = std::make_shared<TextField>(0, 0, "Hallo", "NoSuchFont", 20);
  EXPECT_EQ(missing->textWidth(), 0);
  RecordingRenderer renderer(100, 100);
  Painter painter(renderer);
  missing->render(painter, 1);
  painter.flush();
  EXPECT_TRUE(renderer.calls().empty());
}

TEST_F(TextFieldTest, MeasuresStayTheSameOnAScaledStageWhileGlyphsFollowThePixelSize) {
  auto tf = field("Guten Morgen, Torvia");
  float alone = tf->textWidth();
  auto stage = Stage::create(nullptr, 1280, 2272, StageFit::Contain);  // twice the design size
  stage->addChild(tf);
  EXPECT_NEAR(tf->textWidth(), alone, alone * 0.03f);
  RecordingRenderer renderer(1280, 2272, true);
  stage->setRenderer(&renderer);
  stage->draw();
  ASSERT_FALSE(renderer.calls().empty());
  // A 30-unit capital drawn at scale 2 is about 40 pixels high: the atlas was made for 60 px.
  const auto& v = renderer.calls().front().vertices;
  ASSERT_GE(v.size(), 4u);
  EXPECT_GT(v[2].y - v[0].y, 30);
}

// A text far off screen lets go of its placed glyphs; it still measures the same and, drawn
// again, puts every glyph where it was.
TEST_F(TextFieldTest, LettingGoOfTheGlyphsKeepsTheMeasuresAndTheTextDrawsTheSameAgain) {
  auto tf = field("Somebody is walking around upstairs and stops every time I move.", 300);
  auto stage = Stage::create(nullptr, 640, 1136, StageFit::Contain);
  stage->addChild(tf);
  auto drawn = [&] {
    RecordingRenderer renderer(640, 1136, true);
    stage->setRenderer(&renderer);
    stage->draw();
    stage->setRenderer(nullptr);
    std::vector<std::tuple<float, float, float, float>> corners;
    for (const auto& call : renderer.calls()) {
      for (const auto& v : call.vertices) corners.emplace_back(v.x, v.y, v.u, v.v);
    }
    return corners;
  };
  const auto before = drawn();
  ASSERT_FALSE(before.empty());
  const float width = tf->textWidth(), height = tf->textHeight();
  const int lines = tf->numLines();
  ASSERT_GT(lines, 1);
  tf->releaseGlyphs();
  EXPECT_EQ(tf->textWidth(), width);
  EXPECT_EQ(tf->textHeight(), height);
  EXPECT_EQ(tf->numLines(), lines);
  EXPECT_EQ(tf->bounds().height, height);
  EXPECT_EQ(drawn(), before);
  tf->releaseGlyphs();
  tf->setText("Still there?");  // a change while let go lays out anew
  EXPECT_EQ(tf->numLines(), 1);
  EXPECT_NE(drawn(), before);
}

}  // namespace
}  // namespace fw
