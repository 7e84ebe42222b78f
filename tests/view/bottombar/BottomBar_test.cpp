// The chat's bottom bar in the real app, headless, on a manual clock with its own fixture story
// (tests/fixtures/bottombar) and the built art: the name field as it comes up, the answer
// cursor while the contact writes or is busy, and the skip price the coin shows against the one
// the skip offer asks and charges. Played by keys and touches as a player would.
//
// Screenshots go to $VEDRA_SCREENSHOT_DIR when it is set (to look at them), else to the test's
// temporary folder.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Config.h"
#include "framework/controls/Button.h"
#include "framework/controls/TextInput.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/display/Image.h"
#include "framework/display/KeyEvent.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "framework/platform/Display.h"
#include "model/SettingsModel.h"
#include "model/VariablesModel.h"
#include "tests/support/AppDriver.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/AssetManager.h"
#include "utils/countdown/BusyCountdown.h"
#include "view/Chat.h"
#include "view/GameViews.h"
#include "view/components/Popup.h"
#include "view/components/VedraStart.h"
#include "view/components/chat/ChatBottom.h"
#include "view/components/chat/ChatList.h"
#include "view/components/chat/SkipButton.h"
#include "view/components/chat/entries/ChatMessage.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;

class BottomBarTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { Config::getInstance().reset(); }
  void TearDown() override {
    if (app) {
      app->removeFromParent();
      app.reset();
      for (int i = 0; i < 50; ++i) loop.runUntil([] { return false; }, 2);
    }
    AssetManager::destroy();
    display.reset();
    Config::getInstance().reset();
  }

  std::string language() const { return GetParam(); }

  // A new game on the fixture story, played past the start screen until the story begins.
  void startGame() {
    const std::string working = data.file("storage/assets/db/TorviaDB.db");
    fs::create_directories(fs::path(working).parent_path());
    if (!fs::exists(working)) fs::copy_file(VEDRA_BOTTOMBAR_STORY, working);
    Config& config = Config::getInstance();
    config.URL_LIVE = "http://127.0.0.1:9/";  // refused at once
    config.ALLOW_HTTP = true;
    config.systemLanguage = language();
    fw::DisplayOptions options;
    options.headless = true;
    options.fit = fw::StageFit::Pixels;
    display = std::make_unique<fw::Display>(loop, options);
    // The software renderer is the slow part; animations land on their targets at any rate.
    loop.setFrameInterval(100);
    config.onResize(stage().stageWidth(), stage().stageHeight());
    App::Options appOptions;
    appOptions.installDir = fs::path(VEDRA_TEST_ASSETS_DIR).parent_path().string();
    appOptions.storageDir = data.file("storage");
    ready = 0;
    // A member: the app reports again after every reload, long after this start.
    appOptions.onReady = [this] { ++ready; };
    app = std::make_shared<App>(loop, stage(), nullptr, appOptions);
    stage().addChild(app);
    ASSERT_TRUE(play([&] { return ready == 1; }, 30000));
    if (app->settingsModel()->getSettingInt("app_init") == 1) return;  // a game under way
    auto start = [&] {
      return chat() ? dynamic_cast<VedraStart*>(chat()->startScreen().get()) : nullptr;
    };
    ASSERT_TRUE(play([&] { return start() && start()->startButton(); }, 5000));
    wait(2600);
    tap(*start()->startButton());
    ASSERT_TRUE(play([&] { return app->settingsModel()->getSettingInt("app_init") == 1; }, 12000));
  }

  // The clock moves in small steps while the workers' answers come in.
  bool play(const std::function<bool()>& done, int64_t limitMs) {
    return testsupport::playSteps(loop, done, limitMs, STEP);
  }
  void wait(int64_t ms) {
    play([] { return false; }, ms);
  }

  fw::Stage& stage() { return display->stage(); }
  Chat* chat() { return app && app->views() ? app->views()->chat() : nullptr; }
  ChatBottom& bar() { return *chat()->bottomBar(); }
  Popup* popup() { return dynamic_cast<Popup*>(app->popup()); }
  bool popupOpen() { return popup() && popup()->isOpen(); }
  BusyCountdown& countdown() { return *app->busyCountdown(); }
  std::string transl(const std::string& key) { return app->transl(key); }

  bool shows(const std::string& line) { return testsupport::chatMessage(chat(), line) != nullptr; }

  void tap(const fw::DisplayObject& object) { testsupport::tap(stage(), object); }
  void press(fw::Key key) { testsupport::press(stage(), key); }
  // Typed on the keyboard: the characters go wherever the keys go now.
  void type(const std::string& text) {
    if (!text.empty()) stage().handleTextInput(text);
  }

  std::string shot(const std::string& name) {
    return testsupport::shot(*display, language() + "_" + name);
  }

  static float shownAlpha(const fw::DisplayObject* object) {
    return testsupport::shownAlpha(object);
  }

  // The contrast a line of text has on the screen (WCAG, 1 .. 21): each pixel of its box as drawn
  // against the same pixel with the line hidden, the median over the pixels the line changes. A
  // thin stroke that never covers a whole pixel reads fainter than its colour, and counts so.
  double shownContrast(const std::shared_ptr<fw::DisplayObject>& line, const std::string& name) {
    const fw::Rect box = line->getBounds(nullptr);
    const std::string with = shot(name + ".png");
    line->setVisible(false);
    wait(300);
    const std::string without = shot(name + "_behind.png");
    line->setVisible(true);
    wait(300);
    auto load = [](const std::string& path) {
      SDL_Surface* loaded = IMG_Load(path.c_str());
      SDL_Surface* rgba =
          loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
      if (loaded) SDL_FreeSurface(loaded);
      return std::shared_ptr<SDL_Surface>(rgba, SDL_FreeSurface);
    };
    auto a = load(with), b = load(without);
    if (!a || !b) return 0;
    auto luminance = [](const uint8_t* p) {
      auto channel = [](uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(p[0]) + 0.7152 * channel(p[1]) + 0.0722 * channel(p[2]);
    };
    std::vector<double> ink;  // the contrast of each pixel the line changes
    for (int y = std::max(0, int(box.y)); y < std::min(a->h, int(box.y + box.height)); ++y) {
      for (int x = std::max(0, int(box.x)); x < std::min(a->w, int(box.x + box.width)); ++x) {
        const double la = luminance(static_cast<const uint8_t*>(a->pixels) + y * a->pitch + x * 4);
        const double lb = luminance(static_cast<const uint8_t*>(b->pixels) + y * b->pitch + x * 4);
        const double ratio = (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        if (ratio > 1.1) ink.push_back(ratio);
      }
    }
    if (ink.empty()) return 1;
    std::sort(ink.begin(), ink.end());
    return ink[ink.size() / 2];
  }

  // Plays to the name field, as the contact asks for the name.
  void playToTheNameField() {
    ASSERT_TRUE(play([&] { return bar().mode() == "input"; }, 30000));
  }
  // Sends a name from the field, tapped first; the long wait after it begins.
  void sendName(const std::string& name) {
    tap(*bar().input());
    type(name);
    press(fw::Key::Enter);
    ASSERT_TRUE(play([&] { return bar().mode() == "busy"; }, 20000));
  }

  static constexpr int64_t STEP = 50;
  testdb::TempDir data;
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>(1'700'000'000'000, 0);
  fw::EventLoop loop{clock};
  std::unique_ptr<fw::Display> display;
  std::shared_ptr<App> app;
  int ready = 0;  // the app's reports that it is ready
};

// The name field takes the keyboard the moment it shows: what the player types lands in it and
// Enter sends it. A name that is empty or blank is not sent: the bar keeps asking, with a hint,
// and the field keeps the keyboard.
TEST_P(BottomBarTest, TheNameFieldTakesTheKeysAtOnceAndABlankNameIsNotSent) {
  startGame();
  playToTheNameField();
  wait(300);  // the field's fade-in
  const std::shared_ptr<fw::TextInput>& field = bar().input();
  EXPECT_EQ(stage().focus(), field) << "the name field has no keyboard focus";
  EXPECT_TRUE(field->hasFocus());
  shot("name_field.png");

  // Nothing, spaces, and the no-break and ideographic spaces a phone keyboard offers.
  for (const std::string blank : {"", "   ", "\xC2\xA0 \xE3\x80\x80"}) {
    SCOPED_TRACE("typed \"" + blank + "\"");
    type(blank);
    press(fw::Key::Enter);
    wait(800);
    EXPECT_EQ(bar().mode(), "input");
    EXPECT_EQ(app->variablesModel()->getVariableByName("username")->value, "");
    ASSERT_TRUE(popupOpen());
    EXPECT_EQ(popup()->text(), transl("enter_name"));
    press(fw::Key::Enter);  // the hint's "Ok"
    ASSERT_TRUE(play([&] { return !popupOpen(); }, 2000));
    EXPECT_TRUE(field->hasFocus()) << "the field lost the keys after the hint";
    while (!field->text().empty()) press(fw::Key::Backspace);
  }

  // A name is kept as typed, its words capitalised: the blanks stay where the player put them.
  type(" sam  lee");
  EXPECT_EQ(field->text(), " sam  lee");
  press(fw::Key::Enter);
  ASSERT_TRUE(play([&] { return bar().mode() != "input"; }, 2000));
  EXPECT_EQ(app->variablesModel()->getVariableByName("username")->value, " Sam  Lee");
  EXPECT_FALSE(field->hasFocus());
  EXPECT_EQ(stage().focus(), nullptr);
}

// The answer cursor marks where a decision goes; where the player cannot answer (the contact
// writing, busy, the bar standing by after a send) no cursor blinks, nor the name field's caret.
TEST_P(BottomBarTest, NoCursorBlinksWhereThePlayerCannotAnswer) {
  startGame();
  playToTheNameField();
  app->settingsModel()->setSetting("premium_currency", 100);
  sendName("sam");

  // Every frame of a stretch, as the player sees it: the cursor and the name field's caret.
  struct Seen {
    float cursor = 0;
    bool caret = false;
    std::vector<std::string> modes;
  };
  auto watch = [&](const std::function<bool()>& until, int64_t limitMs) {
    Seen seen;
    play(
        [&] {
          seen.cursor = std::max(seen.cursor, shownAlpha(bar().blinker().get()));
          seen.caret |= bar().input()->caretVisible() && shownAlpha(bar().input().get()) > 0;
          if (seen.modes.empty() || seen.modes.back() != bar().mode())
            seen.modes.push_back(bar().mode());
          return until();
        },
        limitMs);
    return seen;
  };
  auto decisionOffered = [&] { return bar().mode() == "decision" && bar().candidate(); };

  Seen busy = watch([] { return false; }, 5000);
  ASSERT_TRUE(popupOpen());  // the first skip offer, taken: the wait ends
  press(fw::Key::Enter);
  Seen toDecision = watch(decisionOffered, 30000);
  ASSERT_TRUE(decisionOffered());
  for (const Seen* seen : {&busy, &toDecision}) {
    EXPECT_EQ(seen->cursor, 0) << "a cursor showed in " << testing::PrintToString(seen->modes);
    EXPECT_FALSE(seen->caret) << testing::PrintToString(seen->modes);
  }

  // Where the answer goes, the cursor blinks.
  Seen offered = watch([] { return false; }, 1500);
  EXPECT_GT(offered.cursor, 0.9f);
  shot("decision.png");

  tap(*bar().sendButton());
  std::string typingShot;
  Seen after = watch(
      [&] {
        if (typingShot.empty() && bar().mode() == "writing" &&
            bar().decisionLabel()->alpha() >= 1) {
          typingShot = shot("typing.png");
        }
        return shows("Thanks. I'll be right back.") || shows("Danke. Ich melde mich gleich.");
      },
      30000);
  EXPECT_EQ(after.cursor, 0) << "a cursor showed in " << testing::PrintToString(after.modes);
  EXPECT_FALSE(after.caret);
  EXPECT_NE(std::find(after.modes.begin(), after.modes.end(), "writing"), after.modes.end());
  EXPECT_FALSE(typingShot.empty());
}

// One price at a time: the coin shows what an offer would ask at that moment, an open offer
// holds its price on the coin while the countdown runs on (the clock can run fast), and a yes
// pays what was asked. 200 s left cost 70 Skipcoins, 10 less every half minute.
TEST_P(BottomBarTest, TheCoinShowsThePriceTheSkipOfferAsksAndChargesThatPrice) {
  startGame();
  playToTheNameField();
  SettingsModel& settings = *app->settingsModel();
  settings.setSetting("premium_currency", 100);
  sendName("sam");
  const auto coin = bar().skipButton();
  auto coinPrice = [&] { return coin->text(); };
  auto asked = [&]() -> std::string {
    const std::string text = popup()->text();
    for (int price = 10; price <= 80; price += 10) {
      if (text.find(" " + std::to_string(price) + " ") != std::string::npos)
        return std::to_string(price) + " SC";
    }
    return text;
  };

  // The first long wait opens the offer by itself, at the wait's full price.
  ASSERT_TRUE(play([&] { return popupOpen(); }, 5000));
  EXPECT_EQ(asked(), "70 SC");
  EXPECT_EQ(coinPrice(), "70 SC");
  // 30 s on, a fresh price would be 60; the offer on the screen still asks 70.
  wait(30000);
  ASSERT_TRUE(popupOpen());
  EXPECT_EQ(asked(), "70 SC");
  EXPECT_EQ(coinPrice(), "70 SC") << "the coin and the open offer disagree";
  shot("skip_offer_open.png");
  press(fw::Key::Escape);  // no: nothing is paid
  ASSERT_TRUE(play([&] { return !popupOpen(); }, 2000));
  EXPECT_EQ(settings.getSettingInt("premium_currency"), 100);

  // The price falls from 50 to 40 at 135 s left, between two of the coin's refreshes: each tap
  // asks what the coin shows at that moment.
  std::vector<std::string> disagreements;
  for (int tapAt : {136500, 135500, 134500, 133500}) {
    ASSERT_TRUE(play([&] { return countdown().getBusyCountdown() <= tapAt; }, 40000));
    const std::string shown = coinPrice();
    tap(*coin);
    wait(100);
    ASSERT_TRUE(popupOpen()) << tapAt;
    if (asked() != shown) {
      disagreements.push_back(std::to_string(tapAt) + " ms left: coin " + shown + ", offer " +
                              asked());
    }
    press(fw::Key::Escape);
    ASSERT_TRUE(play([&] { return !popupOpen(); }, 2000));
  }
  EXPECT_TRUE(disagreements.empty()) << testing::PrintToString(disagreements);
  EXPECT_EQ(coinPrice(), "40 SC");

  // An offer made at 40 and answered once the price has fallen to 30 charges the 40 it asked.
  ASSERT_TRUE(play([&] { return countdown().getBusyCountdown() <= 107000; }, 40000));
  tap(*coin);
  wait(100);
  ASSERT_TRUE(popupOpen());
  EXPECT_EQ(asked(), "40 SC");
  wait(3000);
  ASSERT_TRUE(popupOpen());
  EXPECT_EQ(coinPrice(), "40 SC");
  press(fw::Key::Enter);  // yes
  ASSERT_TRUE(play([&] { return bar().mode() != "busy"; }, 2000));
  EXPECT_EQ(settings.getSettingInt("premium_currency"), 60) << "charged other than it asked";
}

// The busy line and the coin's price in the bar read clearly in both looks: at least 4.5:1 on the
// screen, each against what lies behind it, and the price inside the coin.
// What is left of a wait decides whether its skip is offered: the game closed during the 200 s
// and opened again with 10 s to go shows the wait without a coin.
TEST_P(BottomBarTest, AWaitWithSecondsLeftAfterARestartOffersNoSkip) {
  startGame();
  playToTheNameField();
  sendName("sam");
  ASSERT_TRUE(play([&] { return popupOpen(); }, 5000));  // the first long wait's own offer
  press(fw::Key::Escape);
  ASSERT_TRUE(play([&] { return !popupOpen(); }, 2000));
  EXPECT_TRUE(bar().skipButton()->touchable());

  app->removeFromParent();
  app.reset();
  AssetManager::destroy();
  for (int i = 0; i < 50; ++i) loop.runUntil([] { return false; }, 2);
  loop.advance(188000);
  display.reset();
  startGame();
  ASSERT_TRUE(play([&] { return chat() && bar().mode() == "busy"; }, 10000));
  wait(3000);
  EXPECT_FALSE(bar().skipButton()->touchable());
  EXPECT_FLOAT_EQ(bar().skipButton()->alpha(), 0);
  shot("busy_seconds_left.png");
}

TEST_P(BottomBarTest, TheBusyLineAndTheCoinsPriceReadClearlyInBothLooks) {
  startGame();
  playToTheNameField();
  app->settingsModel()->setSetting("premium_currency", 200);
  sendName("sam");
  ASSERT_TRUE(play([&] { return popupOpen(); }, 5000));
  press(fw::Key::Escape);  // the first skip offer: not now
  for (const char* look : {"chat_night", "chat_burner"}) {
    SCOPED_TRACE(look);
    ASSERT_TRUE(play(
        [&] { return app->activeChatType()->atlas == look && chat() && bar().mode() == "busy"; },
        60000));
    wait(10000);  // the busy look after 3 s, the coin's blinks after that
    const auto coin = bar().skipButton();
    ASSERT_FLOAT_EQ(shownAlpha(coin.get()), 1);
    ASSERT_FLOAT_EQ(shownAlpha(bar().busyLabel().get()), 1);
    EXPECT_GE(shownContrast(bar().busyLabel(), std::string(look) + "_busy_line"), 4.5);
    EXPECT_GE(shownContrast(coin->label(), std::string(look) + "_coin"), 4.5) << coin->text();

    // The price stays inside the coin's inner ring (56 of the button's 80, centred), clear of
    // its rim.
    const fw::Rect button = coin->button()->getBounds(nullptr);
    const float ring = button.width * 56 / 80;
    EXPECT_LE(coin->label()->textWidth(), ring) << coin->text();
    const std::string shown = coin->text();
    coin->setText("75 SC");  // the dearest skip
    EXPECT_LE(coin->label()->textWidth(), ring) << coin->text();
    coin->setText(shown);
    if (std::string(look) == "chat_night") {
      // On: the wait is skipped, the decision sent, and the story goes on on Liv's phone.
      tap(*coin);
      ASSERT_TRUE(play([&] { return popupOpen(); }, 2000));
      press(fw::Key::Enter);
      ASSERT_TRUE(play([&] { return bar().mode() == "decision" && bar().candidate(); }, 30000));
      wait(500);
      tap(*bar().sendButton());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, BottomBarTest, testing::Values("en", "de"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace vedra
