// The panels over the chat and the story's overlays in the real app, as a player meets them:
// the menu with the promoted apps below it, the popups' questions and answers, the typewriter
// pages, the picture series, the last night's game over and the chat after a restart.
#include "tests/view/overlays/OverlaysFixture.h"

#include <cmath>

#include "framework/controls/ScrollContainer.h"
#include "model/PlayerOptionsModel.h"
#include "view/components/CurrencyShop.h"
#include "view/components/GameOverScreen29.h"
#include "view/components/MainmenuShare.h"
#include "view/components/MainmenuShareButton.h"
#include "view/components/Popup.h"
#include "view/components/RatePopup.h"
#include "view/components/chat/ButtonTop.h"
#include "view/components/header/Currency.h"
#include "view/components/header/Header.h"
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

// --- Popups ----------------------------------------------------------------------------------

// Too few coins to skip: yes would skip nothing, so the buttons say where they lead.
TEST_F(OverlaysTest, TheNotEnoughCoinsQuestionOffersSkipcoinsOrNotNow) {
  struct Case {
    const char* language;
    int size;
    const char* confirm;
    const char* close;
  } cases[] = {{"en", 100, "Get Skipcoins", "Not now"},
               {"de", 150, "Skipcoins holen", "Jetzt nicht"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    start(c.language);
    app->playerOptions()->set(PlayerOptionsModel::TEXT_SIZE, c.size);
    beginGame();
    Popup& popup = *app->views()->popup();
    // The first long wait offers its skip by itself; the player has no coins.
    ASSERT_TRUE(playThrough([&] { return popup.isOpen(); }, 240000));
    wait(800);
    EXPECT_EQ(setting("premium_currency"), 0);
    EXPECT_EQ(popup.mode(), "choice");
    EXPECT_EQ(popup.confirmButton()->labelField().text(), c.confirm);
    EXPECT_EQ(popup.closeButton()->labelField().text(), c.close);
    for (fw::Button* button : {popup.confirmButton(), popup.closeButton()}) {
      EXPECT_LE(button->labelField().getBounds(nullptr).width, button->getBounds(nullptr).width);
    }
    shot(std::string("skip_not_enough_") + c.language + ".png");
    tap(*popup.confirmButton());
    wait(1000);
    ASSERT_NE(app->views()->currencyShop(), nullptr);
    EXPECT_TRUE(app->views()->currencyShop()->isOpen());
    // The next question is a plain one again.
    app->showPopup("Sure?", "Info", "choice", {});
    wait(800);
    EXPECT_EQ(popup.confirmButton()->labelField().text(),
              c.language == std::string("de") ? "Ja" : "Yes");
    stop();
    fs::remove_all(data.file("storage"));
  }
}

// The store's reward comes with a word: how many coins, and the header shows the new balance.
TEST_F(OverlaysTest, TheRatingRewardIsAnnouncedWithItsAmountAndTheHeaderShowsTheNewBalance) {
  start();
  app->settingsModel()->setSetting("reward_storelink", 25);
  app->settingsModel()->setSetting("premium_currency", 10);
  auto panel = std::make_shared<RatePopup>(*app);
  app->addOverlay(panel);
  panel->setPosition((640 - RatePopup::WIDTH) / 2, 300);
  panel->show();
  wait(900);
  tap(*panel->storeButton());
  wait(800);
  Popup& popup = *app->views()->popup();
  ASSERT_TRUE(popup.isOpen());
  EXPECT_EQ(popup.title(), "Thank you!");
  EXPECT_NE(popup.text().find("25 Skipcoins"), std::string::npos) << popup.text();
  EXPECT_EQ(app->gameHeader()->currency->label().text(), "35");
  shot("rating_reward.png");
  tap(*popup.closeButton());
  wait(800);
  tap(*panel->storeButton());  // paid once: the store opens, nothing more is said
  wait(800);
  EXPECT_FALSE(popup.isOpen());
  EXPECT_EQ(browser->opened.size(), 2u);
  EXPECT_EQ(setting("premium_currency"), 35);
  app->removeOverlay(panel);
}

// The progress file's place is a long path: it breaks between folders, the file name whole.
TEST_F(OverlaysTest, TheExportPopupBreaksThePathOnlyBetweenFolders) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    start(language);
    press(fw::Key::Escape);
    wait(800);
    tap(*app->mainMenu()->linkRow("progress"));
    Popup& popup = *app->views()->popup();
    ASSERT_TRUE(play([&] { return popup.isOpen(); }, 10000));
    wait(800);
    const std::vector<std::string> lines = popup.textLabel()->lineTexts();
    auto name = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("progress.json") != std::string::npos;
    });
    ASSERT_NE(name, lines.end());
    EXPECT_NE(name->find("vedra-progress.json"), std::string::npos) << *name;
    // Above the name, every line of the path ends at a folder's slash.
    for (auto line = lines.begin(); line != name; ++line) {
      if (!line->empty() && line->front() == '/') {
        for (auto part = line; part != name; ++part) EXPECT_EQ(part->back(), '/') << *part;
        break;
      }
    }
    shot(std::string("export_popup_") + language + ".png");
    stop();
    fs::remove_all(data.file("storage"));
  }
}

// --- The last night's game over --------------------------------------------------------------

// Escape is a key pressed to get away: it asks before the night starts again, and a second
// Escape leaves the screen as it was. Enter keeps its meaning.
TEST_F(OverlaysTest, EscapeOnTheLastNightsGameOverAsksBeforeTheNightStartsAgain) {
  const std::string retry = "Once more from the start.";
  start();
  app->settingsModel()->setSetting("premium_currency", 1000);
  skipWaits = true;
  beginGame();
  ASSERT_TRUE(playThrough([&] { return shows(retry); }, 240000));
  decide("Stay where you are.");
  ASSERT_TRUE(play(
      [&] {
        return app->views()->gameOverScreen29() && app->views()->gameOverScreen29()->isOpen();
      },
      30000));
  GameOverScreen29& over = *app->views()->gameOverScreen29();
  Popup& popup = *app->views()->popup();
  wait(2400);
  press(fw::Key::Escape);
  wait(800);
  ASSERT_TRUE(popup.isOpen());
  EXPECT_EQ(popup.title(), "Relive this night?");
  EXPECT_EQ(popup.mode(), "choice");
  EXPECT_TRUE(over.isOpen());
  shot("game_over_29_escape.png");
  press(fw::Key::Escape);  // no: the screen stays, the night does not start again
  wait(3000);
  EXPECT_FALSE(popup.isOpen());
  EXPECT_TRUE(over.isOpen());
  EXPECT_EQ(times(retry), 1);
  press(fw::Key::Escape);
  wait(800);
  ASSERT_TRUE(popup.isOpen());
  press(fw::Key::Enter);  // yes
  ASSERT_TRUE(play([&] { return times(retry) == 2; }, 20000));
  EXPECT_FALSE(over.visible());
}

// --- Picture series --------------------------------------------------------------------------

bool overlap(const fw::Rect& a, const fw::Rect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The way out sits in the band under the pages, beside their indicator, never on a page.
TEST_F(OverlaysTest, TheSeriesForwardButtonStandsClearOfThePage) {
  start();
  beginGame();
  ASSERT_TRUE(playThrough([&] { return shows("I have Liv's notebook."); }));
  ASSERT_TRUE(play([&] { return overlay<PictureSeries>("PictureSeries") != nullptr; }, 30000));
  auto series = overlay<PictureSeries>("PictureSeries");
  wait(2100);
  series->selectPage(2);
  wait(800);
  ASSERT_TRUE(series->forwardButton()->touchable());
  shot("series_forward.png");
  const fw::Rect button = series->forwardButton()->getBounds(nullptr);
  const fw::Rect dots = series->indicator()->getBounds(nullptr);
  const fw::Rect page = series->pageImages().at(2)->getBounds(nullptr);
  EXPECT_FALSE(overlap(button, page)) << "the button lies on the page's corner";
  EXPECT_FALSE(overlap(dots, page));
  EXPECT_FALSE(overlap(dots, button));
  EXPECT_LE(button.bottom(), stage().stageHeight());
  EXPECT_LE(button.right(), stage().stageWidth());
  EXPECT_NEAR(page.width / page.height, PictureSeries::PAGE_WIDTH / PictureSeries::PAGE_HEIGHT,
              0.01);
  EXPECT_GE(page.height, 0.8f * stage().stageHeight());
  tap(*series->forwardButton());
  ASSERT_TRUE(play([&] { return shows("Did you read that?"); }, 10000));
}

// --- The chat after a restart ----------------------------------------------------------------

// Six messages came due while the game was closed: they arrive together at the next start, and
// the newest must be in view (or the way down offered), not left below the fold.
TEST_F(OverlaysTest, MessagesThatCameDueWhileClosedLeaveTheNewestInView) {
  start();
  beginGame();
  ASSERT_TRUE(playThrough([&] {
    for (const NodePtr& n : app->nodesModel()->currentNodes()) {
      if (n->type == Node::DELAY && n->status == Node::WAITING) return true;
    }
    return false;
  }));
  wait(2000);
  press(fw::Key::Escape);  // the first long wait offers its skip by itself: not now
  wait(1000);
  stop();
  loop.advance(12 * 60 * 1000);  // the wait is over while the game is closed
  start();
  ASSERT_TRUE(play([&] { return shows("Tell me what to do."); }, 30000));
  wait(3000);
  auto list = chat()->chatList()->scrollContent();
  const float below = list->maxVerticalScrollPosition() - list->verticalScrollPosition();
  const bool buttonOffered = chat()->buttonTop() && chat()->buttonTop()->isShown();
  EXPECT_TRUE(below < 2 || buttonOffered) << below << " units of the chat below the fold";
  const fw::Rect view = list->getBounds(nullptr);
  const fw::Rect newest = message("Tell me what to do.")->getBounds(nullptr);
  EXPECT_LE(newest.bottom(), view.bottom() + 1) << "the newest message is below the fold";
  shot("restart_overdue.png");
}

// --- Message bubbles -------------------------------------------------------------------------

// How far apart two colours are: the largest difference of a channel.
int distance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {16, 8, 0}) {
    most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  }
  return most;
}

// The tail at the first bubble of a run and the bubble are one shape: the bubble's rounded
// corner under the tail is filled, with no notch of the chat's background between them.
TEST_F(OverlaysTest, ABubblesTailJoinsItsBubbleWithoutANotchAtTheCorner) {
  // The corner square the rounding would leave open next to the tail has the bubble's colour.
  auto expectJoined = [&](const std::string& line, bool right, const std::string& name) {
    SCOPED_TRACE(line);
    const Shot shot = Shot::load(this->shot(name));
    auto bubble = message(line);
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->hasArrow());
    const fw::Rect r = bubble->bubble()->getBounds(nullptr);
    // The bubble's colour inside, and the tail's beside the bubble.
    const uint32_t fill = shot.at(int(right ? r.right() - 30 : r.x + 30), int(r.y + 4));
    const uint32_t tail = shot.at(int(right ? r.right() + 1 : r.x - 2), int(r.y + 3));
    for (int dy = 2; dy <= 6; ++dy) {
      for (int dx = 1; dx <= 5; ++dx) {
        const uint32_t at = shot.at(int(right ? r.right() - 1 - dx : r.x + dx), int(r.y) + dy);
        EXPECT_LE(std::min(distance(at, fill), distance(at, tail)), 24)
            << "at " << dx << "," << dy << ": " << std::hex << at << " against " << fill << " and "
            << tail;
      }
    }
  };
  start();
  app->settingsModel()->setSetting("premium_currency", 1000);
  skipWaits = true;
  beginGame();
  // Her first message, before the title page fades in over it.
  ASSERT_TRUE(play([&] { return shows("Hello?"); }, 20000));
  wait(100);
  expectJoined("Hello?", false, "bubble_tail_left.png");
  // The player's answer, before what it leads to.
  ASSERT_TRUE(playThrough([&] { return shows("Once more from the start."); }, 240000));
  decide("Stay where you are.");
  ASSERT_TRUE(play([&] { return shows("Stay where you are."); }, 10000));
  wait(500);
  expectJoined("Stay where you are.", true, "bubble_tail_right.png");
}

}  // namespace
}  // namespace vedra::overlaystest
