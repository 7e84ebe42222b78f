/*
 * Drives the whole App inside one GoogleTest fixture, so a test reads as a script of starts,
 * waits, taps and checks. start() builds an App on a stage and waits until it reports ready;
 * stop() drops the App but keeps the display, loop and data folder, so another start() resumes
 * from what was stored. Time passes through play() and wait(), and the higher steps (beginGame,
 * playThrough, decide) combine these with taps. Lookups such as chat() and startScreen() give null
 * while their target is missing, which lets play() conditions poll them from the first step.
 */
#pragma once
// The real app, headless, on a manual clock with the overlays' fixture story and the built art:
// starts, stops, plays in frame-sized steps, taps and keys as a player would, and takes
// screenshots (to $VEDRA_SCREENSHOT_DIR when it is set, to look at them).
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Config.h"
#include "control/ChatController.h"
#include "framework/controls/Button.h"
#include "framework/controls/PageIndicator.h"
#include "framework/controls/PageScroller.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "framework/platform/Display.h"
#include "framework/services/UrlOpener.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "tests/support/AppDriver.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/AssetManager.h"
#include "view/Chat.h"
#include "view/GameViews.h"
#include "view/components/GameOverScreen.h"
#include "view/components/PictureSeries.h"
#include "view/components/Popup.h"
#include "view/components/Schreibmaschine.h"
#include "view/components/VedraStart.h"
#include "view/components/chat/ChatBottom.h"
#include "view/components/chat/ChatList.h"
#include "view/components/chat/entries/ChatMessage.h"
#include "view/components/chat/entries/DecisionList.h"

namespace vedra::overlaystest {

namespace fs = std::filesystem;

// A screenshot's pixels, RGB.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Packs the pixel as 0xRRGGBB. Rows lie one after another without padding: at width 640, (2, 1)
  // starts at byte (640 + 2) * 3 = 1926. The coordinates must lie inside the picture.
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  // Gives a 0 by 0 shot when the file can't be loaded, so check width before calling at().
  static Shot load(const std::string& path) {
    Shot shot;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return shot;
    // RGBA32 fixes the byte order in memory whatever the file's format, so bytes 0 to 2 of each
    // pixel are red, green and blue, and alpha is dropped.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    shot.width = rgba->w;
    shot.height = rgba->h;
    shot.rgb.resize(static_cast<size_t>(rgba->w) * rgba->h * 3);
    for (int y = 0; y < rgba->h; ++y) {
      // pitch is the row length in bytes and may include padding, so rows can't be stepped by w *
      // 4.
      const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
      for (int x = 0; x < rgba->w; ++x) {
        for (int c = 0; c < 3; ++c) shot.rgb[(size_t(y) * rgba->w + x) * 3 + c] = row[x * 4 + c];
      }
    }
    SDL_FreeSurface(rgba);
    return shot;
  }
};

class OverlaysFixture : public ::testing::Test {
 protected:
  // Config is one instance for the whole process; resetting it before and after keeps one test's
  // settings out of the next.
  void SetUp() override { Config::getInstance().reset(); }
  void TearDown() override {
    // The app has to leave the stage before the display that owns the stage goes. After a test's
    // own stop() this call does nothing.
    stop();
    AssetManager::destroy();
    display.reset();
    Config::getInstance().reset();
  }

  // A start of the game on the fixture story (its working copy survives a stop()).
  void start(const std::string& language = "en") {
    const std::string working = data.file("storage/assets/db/TorviaDB.db");
    // Copied only when absent, so a restart within a test finds its progress. It must sit under
    // the folder passed as storageDir below.
    if (!fs::exists(working)) {
      fs::create_directories(fs::path(working).parent_path());
      fs::copy_file(VEDRA_OVERLAYS_STORY, working);
    }
    Config& config = Config::getInstance();
    config.URL_LIVE = "http://127.0.0.1:9/";  // refused at once
    config.ALLOW_HTTP = true;
    config.systemLanguage = language;
    // Made by the first start() and reused by later ones, so stage() is valid only from then on.
    if (!display) {
      fw::DisplayOptions options;
      options.headless = true;
      options.fit = fw::StageFit::Pixels;
      display = std::make_unique<fw::Display>(loop, options);
      loop.setFrameInterval(100);  // animations land on their targets at any rate
    }
    config.onResize(stage().stageWidth(), stage().stageHeight());
    App::Options options;
    options.installDir = fs::path(VEDRA_TEST_ASSETS_DIR).parent_path().string();
    options.storageDir = data.file("storage");
    options.onReady = [this] { ++ready; };
    options.urlOpener = browser;
    // Zeroed for each start, so the wait below can't be satisfied by an earlier app's report.
    ready = 0;
    app = std::make_shared<App>(loop, stage(), nullptr, options);
    stage().addChild(app);
    ASSERT_TRUE(play([&] { return ready == 1; }, 30000)) << "stopped in " << int(app->state());
  }
  // Closing the game: the app goes, the database settles.
  void stop() {
    if (!app) return;
    app->removeFromParent();
    app.reset();
    // The condition never holds, so all 50 rounds run to their limit and give pending work time to
    // finish.
    for (int i = 0; i < 50; ++i) loop.runUntil([] { return false; }, 2);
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
  // Needs a running app and an existing child of that name that is a Sprite; the cast is
  // unchecked.
  fw::Sprite& layer(const char* name) {
    return *std::static_pointer_cast<fw::Sprite>(app->getChildByName(name));
  }
  template <typename T>
  std::shared_ptr<T> overlay(const char* name, const char* layerName = "middleLayer") {
    return testsupport::overlayOf<T>(*app, name, layerName);
  }
  std::shared_ptr<VedraStart> startScreen() {
    return chat() ? std::dynamic_pointer_cast<VedraStart>(chat()->startScreen()) : nullptr;
  }
  int64_t setting(const char* key) { return app->settingsModel()->getSettingInt(key); }
  NodePtr node(int64_t id) { return app->nodesModel()->getNodeById(id); }

  std::vector<std::shared_ptr<ChatMessage>> messages() { return testsupport::chatMessages(chat()); }
  std::shared_ptr<ChatMessage> message(const std::string& line) {
    return testsupport::chatMessage(chat(), line);
  }
  bool shows(const std::string& line) { return message(line) != nullptr; }

  void tap(const fw::DisplayObject& object) { testsupport::tap(stage(), object); }
  void tapAt(fw::Point at) { testsupport::tapAt(stage(), at); }
  void press(fw::Key key) { testsupport::press(stage(), key); }
  std::string shot(const std::string& name) { return testsupport::shot(*display, name); }

  // Presses start and plays the sequence to its end: the story begins.
  void beginGame() {
    ASSERT_TRUE(play([&] { return startScreen() && startScreen()->startButton(); }, 5000));
    wait(2600);
    tap(*startScreen()->startButton());
    ASSERT_TRUE(play([&] { return setting("app_init") == 1; }, 12000));
  }

  // Closes the set pieces in the story's way as a player would, until done holds.
  bool playThrough(const std::function<bool()>& done, int64_t limitMs = 120000) {
    return play(
        [&] {
          if (done()) return true;
          // Waits for the text to be typed and the button fully faded in before tapping.
          if (auto page = overlay<Schreibmaschine>("Schreibmaschine");
              page && page->isTyped() && page->forwardButton()->alpha() >= 1) {
            tap(*page->forwardButton());
          }
          if (auto series = overlay<PictureSeries>("PictureSeries");
              series && series->scroller() && series->alpha() >= 1) {
            // Until the forward button can be touched, the series is turned one page at a time.
            if (series->forwardButton()->touchable()) {
              tap(*series->forwardButton());
            } else {
              series->selectPage(series->selectedIndex() + 1);
            }
          }
          GameOverScreen* over = app->views()->gameOverScreen();
          if (over && over->isOpen() && over->closeButton()->touchable()) {
            tap(*over->closeButton());
          }
          // A wait's skip offer is taken when the player can pay for it (Enter: yes).
          if (skipWaits && app->views()->popup()->isOpen()) {
            press(fw::Key::Enter);
          } else if (skipWaits && app->chatController()->isBusy()) {
            app->chatController()->skipCurrentDelay();
          }
          return false;
        },
        limitMs);
  }

  // The decision on offer with that text is sent (the other one is a swipe away).
  void decide(const std::string& text) {
    auto bottom = chat()->bottomBar();
    ASSERT_TRUE(play([&] { return bottom->candidate() != nullptr; }, 20000));
    wait(1000);
    if (bottom->decisionLabel()->text() != text) {
      std::shared_ptr<DecisionList> list;
      // Earlier decisions can still be in the chat, so the last list found is the one used.
      for (const auto& entry : chat()->chatList()->entries()) {
        if (auto l = std::dynamic_pointer_cast<DecisionList>(entry)) list = l;
      }
      ASSERT_NE(list, nullptr);
      fw::Rect pager = list->pager()->getBounds(nullptr);
      const float y = pager.y + pager.height / 2;
      // A leftward drag across the pager's middle: 18 moves from x = 480 to 140, 16 ms apart, 288
      // ms in all. It is made once, so text that is still not on offer fails the check below.
      stage().handleTouch(1, fw::TouchPhase::Began, {500, y});
      for (float x = 480; x >= 140; x -= 20) {
        loop.advance(16);
        stage().handleTouch(1, fw::TouchPhase::Moved, {x, y});
      }
      stage().handleTouch(1, fw::TouchPhase::Ended, {140, y});
      wait(1000);
    }
    ASSERT_EQ(bottom->decisionLabel()->text(), text);
    tap(*bottom->sendButton());
  }
  // Counts exact matches of the whole text; messages without a text field are passed over.
  int times(const std::string& line) {
    int n = 0;
    for (const auto& m : messages()) n += m->textField() && m->textField()->text() == line;
    return n;
  }

  bool skipWaits = false;  // playThrough answers a skip offer with yes
  static constexpr int64_t STEP = 50;
  // Members are destroyed in reverse order, so the folder outlasts the app, display and loop. The
  // clock must also stay above the loop, which is built from it.
  testdb::TempDir data;
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>(1'700'000'000'000, 0);
  fw::EventLoop loop{clock};
  std::unique_ptr<fw::Display> display;
  // Shared by every app a test starts, so its record carries on across restarts.
  std::shared_ptr<fw::RecordingUrlOpener> browser = std::make_shared<fw::RecordingUrlOpener>();
  std::shared_ptr<App> app;
  int ready = 0;
};

}  // namespace vedra::overlaystest
