// The panels over the chat and the story's overlays in the real app, as a player meets them:
// the menu with the promoted apps below it, the popups' questions and answers, the typewriter
// pages, the picture series, the last night's game over and the chat after a restart.
#include "tests/view/overlays/OverlaysFixture.h"

#include <cmath>

#include "model/PlayerOptionsModel.h"
#include "view/components/MainmenuShare.h"
#include "view/components/MainmenuShareButton.h"
#include "view/components/header/MainMenu.h"

namespace vedra::overlaystest {
namespace {

using OverlaysTest = OverlaysFixture;

// --- Main menu -------------------------------------------------------------------------------

// The panel grew with its rows; the banners below it must not slide under it at any text size.
TEST_F(OverlaysTest, TheMenusHeadingAndBannersStandWholeBelowItsPanel) {
  for (const char* language : {"en", "de"}) {
    start(language);
    ASSERT_TRUE(play([&] { return startScreen() != nullptr; }, 5000));
    for (int size : {100, 125, 150}) {
      SCOPED_TRACE(testing::Message() << language << " at " << size << " %");
      app->playerOptions()->set(PlayerOptionsModel::TEXT_SIZE, size);
      press(fw::Key::Escape);
      wait(800);
      MainMenu& menu = *app->mainMenu();
      ASSERT_TRUE(menu.isOpen());
      MainmenuShare& share = *menu.share();
      ASSERT_EQ(share.buttons().size(), 2u);
      const fw::Rect panel = menu.panel()->getBounds(nullptr);
      const fw::Rect heading = share.headline()->getBounds(nullptr);
      EXPECT_EQ(share.headline()->text(),
                std::string(language) == "de" ? "Unsere Apps (Ads)" : "Our Apps (Ads)");
      EXPECT_EQ(share.headline()->numLines(), 1);
      EXPECT_GE(heading.y, panel.bottom()) << "the heading is under the panel";
      EXPECT_GE(share.headline()->fontSize(), MainmenuShare::HEADLINE_SIZE * size / 100.0f - 0.5f);
      float above = heading.bottom();
      for (const auto& banner : share.buttons()) {
        const fw::Rect r = banner->getBounds(nullptr);
        EXPECT_GE(r.y, above) << "a banner overlaps what is above it";
        EXPECT_LE(r.bottom(), stage().stageHeight() + 0.5f);
        EXPECT_GE(r.x, -0.5f);
        EXPECT_LE(r.right(), stage().stageWidth() + 0.5f);
        EXPECT_NEAR(r.width / r.height, 640.0f / MainmenuShare::BANNER_HEIGHT, 0.05)
            << "a banner squeezed out of its shape";
        above = r.bottom();
      }
      shot(std::string("menu_") + language + "_" + std::to_string(size) + ".png");
      press(fw::Key::Escape);
      wait(800);
    }
    stop();
    fs::remove_all(data.file("storage"));  // the next language is a new game's
  }
}

// --- Typewriter pages ------------------------------------------------------------------------

// WCAG's relative luminance and contrast ratio of two 24-bit colours.
double luminance(uint32_t rgb) {
  auto channel = [](uint32_t v) {
    const double c = (v & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}
double contrast(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The brightest pixel of the sheet around a text (a band above and below its lines, and the
// margins beside them): what the letters have to stand out against.
uint32_t brightestAround(const Shot& shot, fw::Rect text) {
  uint32_t best = 0;
  const int pad = 24;
  for (int y = std::max(0, int(text.y) - pad); y < std::min(shot.height, int(text.bottom()) + pad);
       ++y) {
    for (int x = 0; x < shot.width; x += 2) {
      const bool inside =
          x >= text.x - 4 && x <= text.right() + 4 && y >= text.y - 4 && y <= text.bottom() + 4;
      if (inside) continue;
      if (luminance(shot.at(x, y)) > luminance(best)) best = shot.at(x, y);
    }
  }
  return best;
}

TEST_F(OverlaysTest, TheTitlePagesRedStandsOutOfTheSheet) {
  start();
  beginGame();
  ASSERT_TRUE(play([&] { return overlay<Schreibmaschine>("Schreibmaschine") != nullptr; }, 30000));
  auto title = overlay<Schreibmaschine>("Schreibmaschine");
  ASSERT_TRUE(title->isTitlePage());
  ASSERT_TRUE(play([&] { return title->isTyped(); }, 20000));
  wait(800);
  const Shot shot = Shot::load(this->shot("typewriter_title_page.png"));
  const fw::Rect text = title->label()->getBounds(nullptr);
  const uint32_t sheet = brightestAround(shot, text);
  const double ratio = contrast(title->label()->color(), sheet);
  EXPECT_GE(ratio, 4.5) << std::hex << title->label()->color() << " on " << sheet;
}

// A chapter page opens with its title: the first line, set larger than the text below it.
TEST_F(OverlaysTest, AChapterPageSetsItsFirstLineAsATitleAboveTheText) {
  start();
  beginGame();
  ASSERT_TRUE(playThrough([&] { return shows("Did you read that?"); }));
  ASSERT_TRUE(play([&] { return overlay<Schreibmaschine>("Schreibmaschine") != nullptr; }, 30000));
  auto page = overlay<Schreibmaschine>("Schreibmaschine");
  ASSERT_TRUE(play([&] { return page->isTyped(); }, 20000));
  wait(800);
  shot("typewriter_chapter_page.png");
  ASSERT_NE(page->titleLabel(), nullptr);
  EXPECT_EQ(page->titleLabel()->text(), "The Cabin");
  EXPECT_GE(page->titleLabel()->fontSize(), page->label()->fontSize() * 1.25f);
  EXPECT_EQ(page->label()->text().find("The Cabin"), std::string::npos);
  EXPECT_NE(page->label()->text().find("Liv once wrote"), std::string::npos);
  EXPECT_GE(page->label()->getBounds(nullptr).y, page->titleLabel()->getBounds(nullptr).bottom());
  EXPECT_EQ(page->typedText(),
            "The Cabin\n\nLiv once wrote that the best thing about silence is that you can hear "
            "everything in it.");
}

// Escape while a page types shows it whole to be read; only the next Escape closes it.
TEST_F(OverlaysTest, EscapeOnATypingPageShowsItWholeAndOnlyTheNextOneClosesIt) {
  start();
  beginGame();
  ASSERT_TRUE(play([&] { return overlay<Schreibmaschine>("Schreibmaschine") != nullptr; }, 30000));
  auto page = overlay<Schreibmaschine>("Schreibmaschine");
  struct Step {
    int64_t after;  // ms since the page opened
    const char* what;
    bool typed, open;
  } steps[] = {{1000, "during the fade-in", true, true}, {3000, "once more, read", true, false}};
  const int64_t opened = clock->monotonicMs();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    wait(step.after - (clock->monotonicMs() - opened));
    press(fw::Key::Escape);
    wait(100);
    EXPECT_EQ(page->isTyped(), step.typed);
    if (step.open) {
      EXPECT_EQ(page->typedText(), "AFTER THREE\n\nThis story happens in real time.");
      wait(900);
      EXPECT_FLOAT_EQ(page->alpha(), 1) << "the page went on fading";
      EXPECT_TRUE(page->forwardButton()->touchable());
      EXPECT_FLOAT_EQ(page->forwardButton()->alpha(), 1);
      shot("typewriter_escape_whole.png");
    }
  }
  ASSERT_TRUE(play([&] { return shows("I have Liv's notebook."); }, 10000));
  EXPECT_EQ(node(2410)->status, Node::FINISHED);

  // Halfway through the chapter page's typing, too.
  ASSERT_TRUE(playThrough([&] { return shows("Did you read that?"); }));
  ASSERT_TRUE(play([&] { return overlay<Schreibmaschine>("Schreibmaschine") != nullptr; }, 30000));
  page = overlay<Schreibmaschine>("Schreibmaschine");
  ASSERT_TRUE(play([&] { return page->typedText().size() > 20; }, 10000));
  press(fw::Key::Escape);
  wait(800);
  EXPECT_TRUE(page->isTyped());
  EXPECT_EQ(overlay<Schreibmaschine>("Schreibmaschine"), page);
  press(fw::Key::Enter);  // the forward button shows: Enter presses it
  wait(2500);
  EXPECT_EQ(overlay<Schreibmaschine>("Schreibmaschine"), nullptr);
}

}  // namespace
}  // namespace vedra::overlaystest
