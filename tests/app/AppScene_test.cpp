// The game's backgrounds and music as the real app shows and plays them: headless, on the
// shipped database and the built assets, with SDL's dummy audio driver and the clock in the
// test's hand.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "App.h"
#include "Config.h"
#include "framework/audio/Audio.h"
#include "framework/audio/Sound.h"
#include "framework/audio/SoundChannel.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/platform/Display.h"
#include "model/SettingsModel.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/AssetManager.h"
#include "utils/BgMusic.h"
#include "view/Chat.h"
#include "view/GameViews.h"
#include "view/components/chat/Backgrounds/AlternativeBg.h"
#include "view/components/chat/Backgrounds/DefaultBg.h"
#include "view/components/VedraStart.h"
#include "view/components/chat/Backgrounds/ParallaxImage.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;

class AppSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config::getInstance().reset();
    Config::getInstance().URL_LIVE = "http://127.0.0.1:9/";  // refused at once
    Config::getInstance().ALLOW_HTTP = true;
    fw::DisplayOptions options;
    options.headless = true;
    options.fit = fw::StageFit::Pixels;
    display = std::make_unique<fw::Display>(loop, options);
    Config::getInstance().onResize(display->stage().stageWidth(), display->stage().stageHeight());
  }
  void TearDown() override {
    quit();
    display.reset();
    Config::getInstance().reset();
  }

  // A start of the game on the same private storage (the first one copies the database).
  void start() {
    ready = 0;
    AssetManager::create(loop, audio.get(), nullptr);
    App::Options appOptions;
    appOptions.installDir = fs::path(VEDRA_TEST_ASSETS_DIR).parent_path().string();
    appOptions.storageDir = data.file("storage");
    appOptions.onReady = [this] { ++ready; };
    app = std::make_shared<App>(loop, display->stage(), audio.get(), appOptions);
    display->stage().addChild(app);
    ASSERT_TRUE(drive([&] { return ready == 1; })) << "stopped in state " << int(app->state());
  }
  void quit() {
    if (!app) return;
    play(500);  // the settings reach the file
    display->stage().removeChildren();
    app.reset();
    audio->stopAll();
    AssetManager::destroy();
  }

  bool drive(const std::function<bool()>& done, int maxSteps = 4000) {
    for (int i = 0; i < maxSteps && !done(); ++i) {
      loop.advance(5);
      loop.runUntil([] { return false; }, 1);
    }
    return done();
  }
  void play(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 50) {
      loop.advance(50);
      loop.runUntil([] { return false; }, 0);
    }
  }

  // Kept in VEDRA_SCREENSHOT_DIR when it is set, to be looked at.
  std::string screenshot(const std::string& name) {
    const char* keep = std::getenv("VEDRA_SCREENSHOT_DIR");
    std::string path = keep ? (fs::path(keep) / name).string() : data.file(name);
    EXPECT_TRUE(display->screenshot(path));
    return path;
  }

  Chat* chat() const { return app && app->views() ? app->views()->chat() : nullptr; }
  // A new game greets the player first; this one presses start and waits for the story.
  void beginStory() {
    auto screen = chat() ? std::dynamic_pointer_cast<VedraStart>(chat()->startScreen()) : nullptr;
    if (!screen) return;
    play(2600);
    screen->pressStart();
    play(11000);
  }
  SettingsModel& settings() const { return *app->settingsModel(); }

  testdb::TempDir data;
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop{clock};
  std::unique_ptr<fw::Display> display;
  std::shared_ptr<fw::Audio> audio = fw::Audio::create(loop);
  std::shared_ptr<App> app;
  int ready = 0;
};

TEST_F(AppSceneTest, ABackgroundChangeSurvivesARestart) {
  start();
  ASSERT_NE(chat(), nullptr);
  ASSERT_NE(chat()->defaultbg(), nullptr) << "a new game shows the city with its fog";
  settings().setSetting("current_bg", "bg_rain");
  chat()->setCurrentBg();
  play(2000);
  ASSERT_NE(chat()->alternativebg(), nullptr);
  quit();

  start();
  ASSERT_NE(chat(), nullptr);
  EXPECT_EQ(chat()->defaultbg(), nullptr);
  ASSERT_NE(chat()->alternativebg(), nullptr);
  EXPECT_EQ(chat()->alternativebg()->current_bg(), "bg_rain");
  EXPECT_TRUE(chat()->alternativebg()->hasPicture());
  // The street in the rain, not a black screen: the picture's middle is lit.
  play(2500);
  std::string shot = screenshot("restart_bg_rain.png");
  SDL_Surface* loaded = IMG_Load(shot.c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  long sum = 0;
  for (int y = 300; y < 800; y += 10) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 20; x < 620; x += 10) sum += row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2];
  }
  SDL_FreeSurface(rgba);
  EXPECT_GT(sum / (50 * 60 * 3), 20) << "mean brightness of the middle of " << shot;
}

TEST_F(AppSceneTest, BatterySaveStopsTheFogAndItsEndStartsItAgain) {
  start();
  ASSERT_NE(chat(), nullptr);
  std::shared_ptr<DefaultBg> bg = chat()->defaultbg();
  ASSERT_NE(bg, nullptr);
  ASSERT_NE(bg->fog, nullptr);
  // The conversation on screen stops the fog; the menu's switch starts and stops it.
  beginStory();
  // Once the history has come from the database (a worker thread, slower under load) the list
  // fades in and the fog stops.
  EXPECT_TRUE(drive([&] { return !bg->fog->isDrifting(); }));
  app->dispatchEventWith(DefaultBg::BATTERYSAVE_OFF);
  EXPECT_TRUE(bg->fog->isDrifting());
  EXPECT_TRUE(bg->fog2->isDrifting());
  EXPECT_TRUE(bg->colorCycleRunning());
  play(1000);
  app->dispatchEventWith(DefaultBg::BATTERYSAVE_ON);
  const double at = bg->fog->offset();
  EXPECT_LT(at, -10);
  play(5000);
  EXPECT_EQ(bg->fog->offset(), at);
  EXPECT_FALSE(bg->colorCycleRunning()) << "no colour change is waiting";
}

TEST_F(AppSceneTest, TheMusicFadesInAndComesBackFromTheBackgroundWhereItWas) {
  start();
  BgMusic* music = app->bgMusic();
  ASSERT_NE(music, nullptr);
  // The sounds load after the chat's first picture, and the music starts when they are in.
  ASSERT_TRUE(drive([&] { return music->isPlaying(); }));
  EXPECT_EQ(music->getCurrentFile(), "loop");
  EXPECT_LT(music->currentVolume(), 0.05);
  play(15000);
  EXPECT_NEAR(music->currentVolume(), 0.5, 0.02);
  play(16000);
  EXPECT_EQ(music->currentVolume(), 1);
  const fw::SoundChannel* playing = music->track();

  app->onBackground();
  EXPECT_EQ(music->track()->volume(), 0);
  play(3000);
  app->onForeground();
  EXPECT_EQ(music->track(), playing) << "the track goes on; it is not started again";
  EXPECT_TRUE(music->isPlaying());
  play(15000);
  EXPECT_NEAR(music->currentVolume(), 0.5, 0.02);

  // A reload keeps the music when the story did not change it.
  app->reload();
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  EXPECT_EQ(music->track(), playing);
}

}  // namespace
}  // namespace vedra
