// The whole start-up chain of the game, headless, on the shipped database and the built assets,
// with the clock in the test's hand and the reference server on loopback.
#include "App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Config.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Log.h"
#include "framework/platform/Display.h"
#include "framework/services/RecordingServices.h"
#include "framework/services/UrlOpener.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "services/PushService.h"
#include "services/UpdateUtil.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/LockedLog.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/ApplicationUtil.h"
#include "utils/AssetManager.h"
#include "utils/FbUtil.h"
#include "utils/FirebaseUtil.h"
#include "utils/VolumeUtil.h"
#include "utils/ads/AdvertsAds.h"
#include "view/Chat.h"
#include "view/GameViews.h"
#include "view/Preloader.h"
#include "view/components/VedraStart.h"
#include "view/components/header/Header.h"
#include "view/components/header/MainMenu.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;

// The built install directory holds assets/ (VEDRA_TEST_ASSETS_DIR is that assets/ folder).
std::string installDir() {
  return fs::path(VEDRA_TEST_ASSETS_DIR).parent_path().string();
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { Config::getInstance().reset(); }
  void TearDown() override {
    app.reset();
    AssetManager::destroy();
    display.reset();
    Config::getInstance().reset();
  }

  void start(bool withServer = false, fw::StageFit fit = fw::StageFit::Pixels) {
    if (withServer) {
      server = std::make_unique<servertest::ServerProcess>(
          std::vector<std::string>{"--data", data.file("server")});
      ASSERT_TRUE(server->listening());
      Config::getInstance().URL_LIVE = server->base();
      Config::getInstance().ALLOW_HTTP = true;
    } else {
      Config::getInstance().URL_LIVE = "http://127.0.0.1:9/";  // refused at once
      Config::getInstance().ALLOW_HTTP = true;
    }
    fw::DisplayOptions options;
    options.headless = true;
    options.fit = fit;
    display = std::make_unique<fw::Display>(loop, options);
    Config::getInstance().onResize(display->stage().stageWidth(), display->stage().stageHeight());
    App::Options appOptions;
    appOptions.installDir = installDir();
    appOptions.storageDir = data.file("storage");
    appOptions.onReady = [this] {
      ++ready;
      if (viewsBuilt) viewsBuilt();
    };
    appOptions.onChatShown = [this] {
      if (chatShown) chatShown();
    };
    appOptions.onFatal = [this](const std::string& m) { fatal = m; };
    appOptions.services = services;
    app = std::make_shared<App>(loop, display->stage(), nullptr, appOptions);
    display->stage().addChild(app);
  }

  // Worker threads (database, asset decoding, HTTP) post their results; time moves in small
  // steps meanwhile, so the queue's and the loader's own short delays pass too.
  bool drive(const std::function<bool()>& done, int maxSteps = 4000) {
    for (int i = 0; i < maxSteps && !done(); ++i) {
      loop.advance(5);
      loop.runUntil([] { return false; }, 1);
    }
    return done();
  }

  bool logged(const std::string& text) { return logs.mentions(text); }

  testdb::TempDir data;
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop{clock};
  std::unique_ptr<fw::Display> display;
  std::unique_ptr<servertest::ServerProcess> server;
  std::shared_ptr<App> app;
  testsupport::LockedLog logs;  // worker threads log too
  int ready = 0;
  std::function<void()> viewsBuilt, chatShown;
  std::string fatal;
  fw::PlatformServices services;  // empty: the desktop's
};

TEST_F(AppTest, TheChainBuildsTheViewsAndReportsTheDeviceThreeSecondsLater) {
  start(/*withServer=*/true);
  ASSERT_TRUE(drive([&] { return ready == 1; })) << "stopped in state " << int(app->state());
  EXPECT_EQ(app->state(), App::State::Running);
  EXPECT_EQ(app->startupCounter(), 10);
  ASSERT_EQ(app->numChildren(), 4);  // the stage-sized picture, then bottom, middle, top
  EXPECT_EQ(app->getChildAt(1)->name(), "bottomLayer");
  EXPECT_EQ(app->getChildAt(3)->name(), "topLayer");
  EXPECT_NE(app->chatController(), nullptr);
  EXPECT_TRUE(app->settingsModel()->getSettingText("language") == "en" ||
              app->settingsModel()->getSettingText("language") == "de");
  EXPECT_EQ(app->settingsModel()->getSettingText("app_id"), "");  // no report yet

  // The report goes out at 3000 ms; its answer grants the server's start balance once.
  ASSERT_TRUE(drive([&] { return !app->settingsModel()->getSettingText("app_id").empty(); }));
  EXPECT_EQ(app->settingsModel()->getSettingText("app_id").size(), 10u);
  ASSERT_TRUE(drive([&] { return app->settingsModel()->getSettingInt("premium_currency_init"); }));
  EXPECT_EQ(app->settingsModel()->getSettingInt("premium_currency"), 50);
}

// The preloader, wherever in the app's layers it is.
bool preloaderShown(const App& app) {
  for (const auto& layer : app.children()) {
    auto* sprite = dynamic_cast<const fw::Sprite*>(layer.get());
    if (!sprite) continue;
    for (const auto& view : sprite->children()) {
      if (dynamic_cast<const Preloader*>(view.get())) return true;
    }
  }
  return false;
}

TEST_F(AppTest, TheFirstPictureIsTheChatAndTheMenuTheSoundsAndTheStoryComeAfterIt) {
  uint64_t framesAtViews = 0;
  std::optional<uint64_t> framesAtShown;
  bool soundsAtShown = true, menuAtShown = true;
  start();
  viewsBuilt = [&] { framesAtViews = display->stage().framesRendered(); };
  chatShown = [&] {
    if (framesAtShown) return;
    framesAtShown = display->stage().framesRendered();
    soundsAtShown = AssetManager::getInstance().getSound("loop") != nullptr;
    menuAtShown = app->views()->mainMenu()->stage() != nullptr;
  };
  // In long steps, as a busy machine would: a frame is due whenever the conversation is late.
  for (int i = 0; i < 400 && !framesAtShown; ++i) {
    loop.advance(50);
    loop.runUntil([] { return false; }, 1);
  }
  ASSERT_TRUE(framesAtShown.has_value());
  EXPECT_EQ(*framesAtShown, framesAtViews) << "no frame of the chat without what it shows";
  EXPECT_FALSE(soundsAtShown);
  EXPECT_FALSE(menuAtShown);
  ASSERT_TRUE(drive([&] { return display->stage().framesRendered() > *framesAtShown; }));
  ASSERT_TRUE(drive([&] { return AssetManager::getInstance().getSound("loop") != nullptr; }));
  EXPECT_NE(app->views()->mainMenu()->stage(), nullptr);

  // A reload covers its new look with the preloader, as ever.
  app->reload();
  ASSERT_TRUE(drive([&] { return preloaderShown(*app); }));
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  EXPECT_FALSE(preloaderShown(*app));
}

TEST_F(AppTest, AReloadWhileDatabaseAnswersAndTimersArePendingStartsOneCleanGame) {
  start();
  // Reload in the middle of the model step: answers of the old models are still queued.
  ASSERT_TRUE(drive([&] { return app->state() == App::State::Models; }));
  app->reload();
  ASSERT_TRUE(drive([&] { return ready == 1; }));
  // And once more right after the views exist, with the 3000 and 3500 ms timers pending.
  app->reload();
  EXPECT_TRUE(app->isReloading());
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  EXPECT_FALSE(app->isReloading());
  EXPECT_EQ(app->startupCounter(), 10);
  loop.advance(10000);
  EXPECT_EQ(app->state(), App::State::Running);
}

TEST_F(AppTest, TheChatStartsTheUpdateCheckAndAReloadLeavesOnlyTheNewPipeline) {
  start();
  ASSERT_TRUE(drive([&] { return ready == 1; }));
  ASSERT_NE(app->updateUtil(), nullptr);
  // A new game greets the player first: the list is ready once the start sequence has run.
  Chat* chat = app->views() ? app->views()->chat() : nullptr;
  ASSERT_NE(chat, nullptr);
  if (auto screen = std::dynamic_pointer_cast<VedraStart>(chat->startScreen())) {
    loop.advance(2600);
    screen->pressStart();
  }
  // 1 s after the chat's list is ready; the address is plain http, so it is refused at once.
  ASSERT_TRUE(drive([&] { return app->updateUtil()->checksDone() == 1; }));
  EXPECT_TRUE(logged("https only"));
  EXPECT_TRUE(app->updateUtil()->timerArmed());
  app->reload();
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  // The new game's pipeline starts from nothing and checks once its chat is ready again.
  EXPECT_EQ(app->updateUtil()->checksDone(), 0);
  ASSERT_TRUE(drive([&] { return app->updateUtil()->checksDone() == 1; }));
  EXPECT_TRUE(app->updateUtil()->timerArmed());
}

TEST_F(AppTest, AnUnusableDatabaseStopsTheStartWithAClearMessage) {
  fs::create_directories(data.file("storage/assets/db"));
  std::ofstream(data.file("storage/assets/db/TorviaDB.db"), std::ios::binary)
      << std::string(4096, 'x');
  start();
  ASSERT_TRUE(drive([&] { return !fatal.empty(); }));
  EXPECT_EQ(app->state(), App::State::Failed);
  EXPECT_NE(fatal.find("database"), std::string::npos) << fatal;
  EXPECT_EQ(ready, 0);
}

TEST_F(AppTest, TheRatingRewardIsGrantedOnceAndTheStoreOpensEveryTime) {
  start();
  ASSERT_TRUE(drive([&] { return ready == 1; }));
  auto browser = std::make_shared<fw::RecordingUrlOpener>();
  app->setUrlOpener(browser);
  const std::vector<std::string>& opened = browser->opened;
  SettingsModel& settings = *app->settingsModel();
  settings.setSetting("reward_storelink", 25);
  int64_t before = settings.getSettingInt("premium_currency");
  app->gotoStore();
  app->gotoStore();
  EXPECT_EQ(settings.getSettingInt("premium_currency"), before + 25);
  EXPECT_EQ(settings.getSettingInt("storelink_rewarded"), 1);
  EXPECT_EQ(opened.size(), 2u);
  // Sharing does not exist on the desktop: the web page opens instead, and nothing is granted.
  settings.setSetting("reward_fbshare", 40);
  app->openShare();
  EXPECT_EQ(settings.getSettingInt("fbshare_rewarded"), 0);
  EXPECT_EQ(settings.getSettingInt("premium_currency"), before + 25);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened.back(), app->getShareLink());
}

TEST_F(AppTest, TheDesktopHasNoStatusBarNoShareDialogAndNoAds) {
  start();
  ASSERT_TRUE(drive([&] { return ready == 1; }));
  EXPECT_EQ(app->statusBarHeight(), 0);
  EXPECT_EQ(app->fbUtil(), nullptr);
  EXPECT_EQ(app->adverts(), nullptr);
  ASSERT_NE(app->pushService(), nullptr);
  EXPECT_FALSE(app->pushService()->isSupported());
  EXPECT_FALSE(app->firebaseUtil()->isStarted());
  EXPECT_FALSE(app->volumeUtil()->isMuted());
  EXPECT_TRUE(app->isSoundActive());
}

TEST_F(AppTest, OnAPhoneTheDeviceServicesStartAndTheMuteSilencesTheGame) {
  Config::getInstance().osString = "Android 14";
  auto push = std::make_shared<fw::RecordingPushService>();
  auto volume = std::make_shared<fw::RecordingVolumeService>();
  auto statusBar = std::make_shared<fw::RecordingApplicationService>();
  auto analytics = std::make_shared<fw::RecordingAnalyticsService>();
  auto share = std::make_shared<fw::RecordingShareService>();
  auto ads = std::make_shared<fw::RecordingAdService>();
  services = {nullptr, push, volume, statusBar, analytics, share, ads};
  start();
  ASSERT_TRUE(drive([&] { return ready == 1; }));

  // The header sits below the status bar.
  EXPECT_EQ(app->statusBarHeight(), 48);
  EXPECT_FLOAT_EQ(app->gameHeader()->headerHeight(),
                  Header::HEIGHT * static_cast<float>(Config::getInstance().stageScaleY) + 48);
  EXPECT_EQ(statusBar->mode, fw::DisplayMode::FullScreenWithStatusBar);
  EXPECT_TRUE(app->firebaseUtil()->isStarted());
  EXPECT_EQ(analytics->crashKeys.at(0), std::make_pair(std::string("os"), std::string("android")));
  EXPECT_EQ(ads->platformAppId, Config::getInstance().ADMOB_ANDROID_APP_ID);
  EXPECT_EQ(ads->loadRequests.size(), 1u);
  EXPECT_TRUE(app->fbUtil()->isStarted());
  EXPECT_EQ(push->setups.size(), 1u);

  // The music volume at zero silences sounds and music; up again, they may play.
  EXPECT_TRUE(app->isSoundActive());
  volume->reportVolume(fw::VolumeStream::Music, 0);
  EXPECT_FALSE(app->isSoundActive());
  EXPECT_FALSE(app->isMusicActive());
  volume->reportVolume(fw::VolumeStream::Music, 0.7);
  EXPECT_TRUE(app->isMusicActive());
  // The volume is not watched in the background, and is again after.
  app->onBackground();
  EXPECT_FALSE(volume->listening());
  app->onForeground();
  EXPECT_TRUE(volume->listening());

  // The operating system is asked only after the player's yes.
  app->savePushPermission(false);
  EXPECT_EQ(push->authorizationRequests, 0);
  app->savePushPermission(true);
  EXPECT_EQ(push->authorizationRequests, 1);
  push->reportRegistered("token-7");
  ASSERT_TRUE(drive([&] { return app->settingsModel()->getSettingText("push_id") == "token-7"; }));

  // A share closed without sharing reports false; the reward was granted on opening.
  std::vector<bool> finished;
  app->addEventListener("fbShareFinished",
                        [&](fw::Event& e) { finished.push_back(e.data.value("success", true)); });
  app->settingsModel()->setSetting("reward_fbshare", 40);
  const int64_t before = app->settingsModel()->getSettingInt("premium_currency");
  app->openShare();
  ASSERT_EQ(share->dialogs.size(), 1u);
  EXPECT_EQ(share->dialogs[0], app->getShareLink());
  share->report(fw::ShareOutcome::Cancelled);
  EXPECT_EQ(finished, std::vector<bool>{false});
  EXPECT_EQ(app->settingsModel()->getSettingInt("premium_currency"), before + 40);

  // A reload keeps every device service.
  PushService* pushService = app->pushService();
  FbUtil* fb = app->fbUtil();
  AdvertsAds* adverts = app->adverts();
  app->reload();
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  EXPECT_EQ(app->pushService(), pushService);
  EXPECT_EQ(app->fbUtil(), fb);
  EXPECT_EQ(app->adverts(), adverts);
  EXPECT_EQ(push->setups.size(), 1u);
  EXPECT_TRUE(volume->listening());
}

TEST_F(AppTest, ADeviceClockSetBackIsOnlyLogged) {
  start();
  ASSERT_TRUE(drive([&] { return ready == 1; }));
  int64_t stored = app->settingsModel()->getSettingInt("localtime");
  EXPECT_LE(stored, clock->epochMs());
  EXPECT_GT(stored, clock->epochMs() - 100);  // taken at the views' start, a step ago
  EXPECT_FALSE(logged("timestamp is bigger than local time!!"));
  clock->setEpochMs(stored - 86'400'000);
  app->onBackground();
  app->onForeground();
  EXPECT_TRUE(logged("timestamp is bigger than local time!!"));
  EXPECT_EQ(app->settingsModel()->getSettingInt("localtime"), clock->epochMs());
  EXPECT_EQ(app->state(), App::State::Running);
}

TEST_F(AppTest, AnErrorNothingCaughtIsLoggedAndTheGameGoesOn) {
  start();
  ASSERT_TRUE(drive([&] { return ready == 1; }));
  loop.setTimeout(10, [] { throw std::runtime_error("a broken view"); });
  bool later = false;
  loop.setTimeout(20, [&] { later = true; });
  loop.advance(50);
  EXPECT_TRUE(logged("Error: timer: a broken view"));
  EXPECT_TRUE(later);
  EXPECT_EQ(app->state(), App::State::Running);
}

TEST_F(AppTest, TheWholePortraitStageFitsAnyWindowLetterboxed) {
  start(/*withServer=*/false, fw::StageFit::Contain);  // as the game's window runs it
  ASSERT_TRUE(drive([&] { return ready == 1; }));
  drive([] { return false; }, 600);  // the fade-in
  struct Case {
    int width, height;
  } cases[] = {{480, 852}, {1920, 1080}, {640, 1136}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    display->resize(c.width, c.height);
    drive([] { return false; }, 100);
    fw::Stage& stage = display->stage();
    // The stage keeps the design's aspect: it touches two opposite edges and is centred.
    const float scale = stage.contentScale();
    EXPECT_FLOAT_EQ(scale, std::min(c.width / 640.0f, c.height / 1136.0f));
    const fw::Point topLeft = stage.stageToWindow({0, 0});
    const fw::Point bottomRight = stage.stageToWindow({640, 1136});
    EXPECT_NEAR(topLeft.x, c.width - bottomRight.x, 1);
    EXPECT_NEAR(topLeft.y, c.height - bottomRight.y, 1);
    EXPECT_TRUE(std::abs(topLeft.x) < 1 || std::abs(topLeft.y) < 1);
    // The header, menus and popups lie inside the stage (the backgrounds of the bottom layer
    // may reach past its sides; the letterbox clips them).
    for (int i = 0; i < app->numChildren(); ++i) {
      if (app->getChildAt(i)->name() == "bottomLayer") continue;
      fw::Rect r = app->getChildAt(i)->getBounds(&stage);
      if (r.width == 0 || r.height == 0) continue;
      EXPECT_GE(r.x, -0.5f) << app->getChildAt(i)->name();
      EXPECT_GE(r.y, -0.5f) << app->getChildAt(i)->name();
      EXPECT_LE(r.right(), 640.5f) << app->getChildAt(i)->name();
      EXPECT_LE(r.bottom(), 1136.5f) << app->getChildAt(i)->name();
    }
    EXPECT_TRUE(display->screenshot(testing::TempDir() + "app_" + std::to_string(c.width) + "x" +
                                    std::to_string(c.height) + ".png"));
  }
}

}  // namespace
}  // namespace vedra
