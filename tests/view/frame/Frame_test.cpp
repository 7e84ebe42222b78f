// The frame around the chat in the whole game: the header and its widgets, the main menu, the
// popup, the Skipcoins overlay, the cross-promotion views, the links and the keys. Headless, on
// the shipped database and the built art, with the clock in the test's hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Config.h"
#include "framework/controls/Button.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Files.h"
#include "framework/display/TextField.h"
#include "framework/platform/Display.h"
#include "framework/services/RecordingNotificationService.h"
#include "framework/services/UrlOpener.h"
#include "model/AdsModel.h"
#include "model/ChatTypesModel.h"
#include "model/NodesModel.h"
#include "model/NotificationsModel.h"
#include "model/PlayerOptionsModel.h"
#include "model/SettingsModel.h"
#include "services/ProgressTransfer.h"
#include "tests/server/ServerProcess.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/AssetManager.h"
#include "view/Chat.h"
#include "view/GameViews.h"
#include "view/components/CurrencyShop.h"
#include "view/components/CurrencyShopFbShareButton.h"
#include "view/components/CurrencyShopShare.h"
#include "view/components/MainmenuShare.h"
#include "view/components/MainmenuShareButton.h"
#include "view/components/PictureShow.h"
#include "view/components/Popup.h"
#include "view/components/RatePopup.h"
#include "view/components/chat/ChatBottom.h"
#include "view/components/header/Avatar.h"
#include "view/components/header/Currency.h"
#include "view/components/header/Header.h"
#include "view/components/header/MainMenu.h"
#include "view/components/header/MenuButton.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;

// Fixture that runs the whole App on a headless display and works it from outside: touches and
// keys go in through the stage, results are read from the widgets, the settings and the recording
// services. start() has to come before the accessors below, which dereference the app unchecked.
// Time stands still between calls; it moves in drive() and pass(). The storage folder lives as
// long as the test, so a second start() finds what the first one stored.
class FrameTest : public ::testing::Test {
 protected:
  // Config is a singleton shared by the tests of one process, so it is put back before a test as
  // well as after it; a test does not depend on what ran earlier.
  void SetUp() override { resetConfig(); }
  void TearDown() override {
    // The app was built on the stage that belongs to the display, so the fixture gives up the app
    // first and the display later. The config comes last, once the objects started with it have
    // been let go.
    app.reset();
    AssetManager::destroy();
    display.reset();
    resetConfig();
  }
  // The platform's description is not a setting: a test that plays another system puts it back.
  static void resetConfig() {
    Config& config = Config::getInstance();
    config.reset();
    // Assigned after reset(), so these two hold whatever reset() leaves behind. The share tile
    // test sets "Android 14" here, which would otherwise leak into the next test; the fixed
    // language keeps the English texts that tests compare with independent of the machine.
    config.osString = "Linux";
    config.systemLanguage = "en";
  }

  // Builds config, display and app in that order and returns once the app has reported ready and
  // its first animations are over. It waits for ready to equal 1, so a test that starts a second
  // time sets ready back to 0 first; with the old 1 still there the wait would end before the new
  // app had loaded. An ASSERT that fails in here leaves start(), not the test that called it.
  void start(bool withServer = false) {
    Config& config = Config::getInstance();
    if (withServer) {
      // The server keeps its files in the test's own temporary folder, so a test can lay files
      // there for the game to fetch, as the banner test does.
      server = std::make_unique<servertest::ServerProcess>(
          std::vector<std::string>{"--data", data.file("server")});
      ASSERT_TRUE(server->listening());
      config.URL_LIVE = server->base();
    } else {
      config.URL_LIVE = "http://127.0.0.1:9/";  // refused at once
    }
    // The address of the offline case is plain http, and so is the way the banner test has its
    // pictures fetched.
    config.ALLOW_HTTP = true;
    fw::DisplayOptions options;
    options.headless = true;
    options.fit = fw::StageFit::Pixels;
    display = std::make_unique<fw::Display>(loop, options);
    // Told before the app is built, so that the stage's size is in the config by the time the
    // views are laid out.
    config.onResize(display->stage().stageWidth(), display->stage().stageHeight());
    App::Options appOptions;
    appOptions.installDir = fs::path(VEDRA_TEST_ASSETS_DIR).parent_path().string();
    // Lies in the test's temporary folder: each test begins as a new game, while a restart within
    // one test reads the same stored data.
    appOptions.storageDir = data.file("storage");
    // Counts instead of setting a flag, because a reload reports ready again: after one start()
    // and one reload the count is 2, which is what the language tests wait for.
    appOptions.onReady = [this] { ++ready; };
    appOptions.urlOpener = browser;
    // Looked at just here, so a test that wants to see the reminders creates the recorder before
    // it calls start().
    if (reminders) appOptions.services.notifications = reminders;
    app = std::make_shared<App>(loop, display->stage(), nullptr, appOptions);
    display->stage().addChild(app);
    ASSERT_TRUE(drive([&] { return ready == 1; })) << "stopped in state " << int(app->state());
    // The whole-screen fade-in and the views' first animations.
    pass(2500);
  }

  // Worker threads post their results; time moves in small steps meanwhile.
  bool drive(const std::function<bool()>& done, int maxSteps = 6000) {
    // Each step moves the game's clock by 5 ms and then lets the loop run briefly in real time, so
    // that results posted by workers can come in. The default 6000 steps make 30 seconds of game
    // time. The condition is tested before the first step, so one that already holds costs no
    // time, and it is asked once more for the return value, so it should have no side effects.
    for (int i = 0; i < maxSteps && !done(); ++i) {
      loop.advance(5);
      loop.runUntil([] { return false; }, 1);
    }
    return done();
  }
  void pass(int64_t ms) {
    // Steps of 10 ms let timers and animations run through their stages instead of jumping to the
    // end; 2500 ms are 250 steps, and a rest below 10 ms counts as a full step. The loop gets no
    // time to wait here, so anything that depends on a worker thread belongs in drive().
    for (int64_t t = 0; t < ms; t += 10) {
      loop.advance(10);
      loop.runUntil([] { return false; }, 0);
    }
  }

  void tapAt(fw::Point p) {
    // Both phases have the same touch id and the same point, with no time between them, so nothing
    // moves that could be taken for a drag.
    display->stage().handleTouch(1, fw::TouchPhase::Began, p);
    display->stage().handleTouch(1, fw::TouchPhase::Ended, p);
  }
  void tap(const fw::DisplayObject* object) {
    ASSERT_NE(object, nullptr);
    // Bounds relative to nullptr are in stage coordinates, and the touch goes to the centre of
    // them. It passes through the stage like a player's finger, so whatever lies on top takes it;
    // the tests rely on that when a dimmed screen covers the balance. An object still in motion
    // should be given time to settle first.
    fw::Rect r = object->getBounds(nullptr);
    tapAt({r.x + r.width / 2, r.y + r.height / 2});
  }
  void press(fw::Key key) {
    fw::KeyEvent event;
    event.key = key;
    display->stage().handleKey(event);
  }
  void screenshot(const std::string& name) {
    // Pictures are written when the environment names a folder for them; without it this does
    // nothing, so no check may depend on the file.
    const char* dir = std::getenv("VEDRA_SCREENSHOTS");
    if (dir) display->screenshot(std::string(dir) + "/" + name + ".png");
  }

  // These look the object up on each call. A reload makes new views, so a reference kept from
  // before it should not be used afterwards.
  Header& header() { return *app->gameHeader(); }
  MainMenu& menu() { return *app->mainMenu(); }
  Popup& popup() { return *app->views()->popup(); }
  SettingsModel& settings() { return *app->settingsModel(); }
  void openMenu() {
    // Expects a closed menu. The 400 ms give the opening time to finish, so that rows and switches
    // stand at their final places when tap() works out their centres.
    tap(header().menuButton->button().get());
    pass(400);
    ASSERT_TRUE(menu().isOpen());
  }

  // Members are destroyed in reverse order, so the folder declared first outlasts the server and
  // the app that write into it. The clock stands before the loop because the loop is initialised
  // with it.
  testdb::TempDir data;
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop{clock};
  std::unique_ptr<fw::Display> display;
  std::unique_ptr<servertest::ServerProcess> server;
  // Takes the place of the system's browser and records the addresses. The list keeps growing, so
  // tests clear it before the tap they want to check.
  std::shared_ptr<fw::RecordingUrlOpener> browser = std::make_shared<fw::RecordingUrlOpener>();
  std::shared_ptr<App> app;
  // The device's reminders, when a test looks at them; else the desktop's own.
  std::shared_ptr<fw::RecordingNotificationService> reminders;
  // Ready reports since the start of the test, or since the test last set it to 0 for a restart.
  int ready = 0;
};

// --- Header ----------------------------------------------------------------------------------

TEST_F(FrameTest, TheBalanceShowsOnceTheDeviceReportBroughtTheStartBalance) {
  start(/*withServer=*/true);
  Currency& currency = *header().currency;
  EXPECT_FALSE(currency.visible());  // no report yet
  // The balance comes with an answer from the server process, which needs real time to arrive;
  // hence drive() and not a fixed pass().
  ASSERT_TRUE(drive([&] { return currency.visible(); }));
  EXPECT_EQ(settings().getSettingInt("premium_currency"), 50);
  EXPECT_EQ(currency.label().text(), "50");
  header().setBatteryState("medium");
  pass(300);
  screenshot("header_battery_balance");
  // A tap on the balance opens the Skipcoins overlay with the same balance.
  settings().setSetting("premium_currency", 7);
  tap(&currency);
  pass(800);
  CurrencyShop* shop = app->views()->currencyShop();
  ASSERT_NE(shop, nullptr);
  EXPECT_TRUE(shop->isOpen());
  EXPECT_EQ(shop->balance()->text(), "7");  // read when it opens, not only when it was made
  screenshot("skipcoins_overlay");
  // The dimmed screen takes the taps: the balance beneath cannot close it.
  tap(&currency);
  pass(100);
  EXPECT_TRUE(shop->isOpen());
  tap(shop->closeButton());
  // visible() turns false at the end of the closing, so the check waits longer here than after
  // opening.
  pass(1100);
  EXPECT_FALSE(shop->visible());
  app->showCurrencyShop();  // the coin overlay the controller opens for a skip it cannot pay
  pass(800);
  EXPECT_TRUE(shop->isOpen());
}

// --- Main menu -------------------------------------------------------------------------------

TEST_F(FrameTest, TheMenuOpensFromTheHeaderAndATapOutsideThePanelClosesIt) {
  start();
  EXPECT_FALSE(menu().visible());
  openMenu();
  screenshot("menu_open");
  EXPECT_NEAR(menu().panel()->scaleY(), Config::getInstance().stageScaleY, 1e-4);
  // The panel's own background keeps the menu open; the dimmed chat beside it closes it.
  fw::Rect panel = menu().panel()->getBounds(nullptr);
  // A point 20 in from the panel's left edge and 12 above its lower one, where the bare background
  // lies and no row or switch takes the tap.
  tapAt({panel.x + 20, panel.y + panel.height - 12});
  pass(400);
  EXPECT_TRUE(menu().isOpen());
  // Half way between the stage's left edge and the panel, so it falls outside the panel however
  // wide the stage makes that gap.
  tapAt({panel.x / 2, panel.y + 200});
  pass(400);
  EXPECT_FALSE(menu().visible());
}

TEST_F(FrameTest, TheSwitchesWriteTheSettingsTheirLooksShow) {
  start();
  openMenu();
  int activated = 0, deactivated = 0;
  app->addEventListener(MainMenu::BATTERYSAVE_ACTIVATE, [&](fw::Event&) { ++activated; });
  app->addEventListener(MainMenu::BATTERYSAVE_DEACTIVATE, [&](fw::Event&) { ++deactivated; });
  struct Case {
    const char* press;
    std::vector<std::pair<const char*, int>> settings;
    const char* selected;
  };
  const std::vector<Case> cases = {
      {"sound_off", {{"sound", 0}, {"music", 0}}, "sound_off"},
      {"sound_on", {{"sound", 1}, {"music", 1}}, "sound_on"},
      {"batterysave_on", {{"batterysave", 1}}, "batterysave_on"},
      {"batterysave_on", {{"batterysave", 1}}, "batterysave_on"},  // no second event
      {"batterysave_off", {{"batterysave", 0}}, "batterysave_off"},
  };
  // The cases build on each other and their order matters: battery saving is switched on twice and
  // off once, and the counters must still end at one event each, because the second press changes
  // nothing.
  for (const Case& c : cases) {
    tap(menu().switchButton(c.press));
    pass(50);
    for (const auto& [key, value] : c.settings) {
      EXPECT_EQ(settings().getSettingInt(key), value) << c.press << " " << key;
    }
    EXPECT_TRUE(menu().isSelected(c.selected)) << c.press;
    if (std::string(c.press) == "sound_off") {
      EXPECT_FALSE(app->isSoundActive());
      EXPECT_FALSE(app->isMusicActive());
    }
  }
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(deactivated, 1);
  EXPECT_TRUE(menu().isOpen());  // switches leave the menu open
}

TEST_F(FrameTest, TheComfortSwitchesAreStoredAndSurviveARestart) {
  start();
  openMenu();
  PlayerOptionsModel* options = app->playerOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->get(PlayerOptionsModel::TEXT_SIZE), 100);
  EXPECT_TRUE(menu().isSelected("lessmotion_off"));
  EXPECT_TRUE(menu().isSelected("quiethours_on"));
  int activated = 0, deactivated = 0;
  app->addEventListener(MainMenu::BATTERYSAVE_ACTIVATE, [&](fw::Event&) { ++activated; });
  app->addEventListener(MainMenu::BATTERYSAVE_DEACTIVATE, [&](fw::Event&) { ++deactivated; });
  struct Case {
    const char* press;
    int64_t textSize, reducedMotion, quietHours;
    int activated, deactivated;  // the background's still/move events so far
  };
  // The two counters add up over the rows. Less motion switched on makes 1 still event and battery
  // saving on top a second. Switching battery saving off sends no move event, since less motion is
  // still on; that comes when less motion goes off as well. Switching it on again makes the third
  // still event. Quiet hours touch neither counter.
  const std::vector<Case> cases = {
      {"textsize", 125, 0, 1, 0, 0},        {"textsize", 150, 0, 1, 0, 0},
      {"lessmotion_on", 150, 1, 1, 1, 0},   {"batterysave_on", 150, 1, 1, 2, 0},
      {"batterysave_off", 150, 1, 1, 2, 0},  // less motion still holds the background
      {"lessmotion_off", 150, 0, 1, 2, 1},  {"lessmotion_on", 150, 1, 1, 3, 1},
      {"quiethours_off", 150, 1, 0, 3, 1},
  };
  for (const Case& c : cases) {
    tap(menu().switchButton(c.press));
    pass(50);
    EXPECT_EQ(options->get(PlayerOptionsModel::TEXT_SIZE), c.textSize) << c.press;
    EXPECT_EQ(options->get(PlayerOptionsModel::REDUCED_MOTION), c.reducedMotion) << c.press;
    EXPECT_EQ(options->get(PlayerOptionsModel::QUIET_HOURS), c.quietHours) << c.press;
    EXPECT_EQ(activated, c.activated) << c.press;
    EXPECT_EQ(deactivated, c.deactivated) << c.press;
  }
  EXPECT_EQ(menu().switchButton("textsize")->labelField().text(), "150 %");
  // The menu's own rows grow with it, each kept inside its row.
  for (const char* row : {"news", "support", "progress"}) {
    const fw::TextField& label = menu().linkRow(row)->labelField();
    EXPECT_GT(label.fontSize(), 25) << row;
    // The row is scaled with the stage while the label measures in the row's own units, so the
    // height is divided by the scale before the two are compared.
    EXPECT_LE(label.textHeight(), menu().linkRow(row)->height() / menu().linkRow(row)->scaleY())
        << row;
    EXPECT_LE(label.textWidth(), label.boxWidth()) << row;
  }
  screenshot("menu_comfort_en");

  // The options are written in the background. The restart reads them from the same folder, so the
  // writes have to be finished before the app is let go.
  ASSERT_TRUE(app->finishWrites(2000));
  // A restart by hand: the app leaves the old stage before it is released, because start()
  // replaces the display, and ready goes back to 0 so that start() waits for the new app.
  display->stage().removeChild(app.get());
  app.reset();
  ready = 0;
  start();
  // The stored options are waited for on their own; the checks below would otherwise read defaults
  // if they were not loaded yet.
  ASSERT_TRUE(drive([&] { return app->playerOptions() && app->playerOptions()->loaded(); }));
  EXPECT_EQ(app->playerOptions()->get(PlayerOptionsModel::TEXT_SIZE), 150);
  EXPECT_TRUE(app->reducedMotion());
  EXPECT_FALSE(app->quietHours());
  openMenu();
  EXPECT_TRUE(menu().isSelected("lessmotion_on"));
  EXPECT_TRUE(menu().isSelected("quiethours_off"));
  EXPECT_EQ(menu().switchButton("textsize")->labelField().text(), "150 %");
  // The stored size is the one shown; back to the first step after the largest, tapped as the
  // player taps it after a restart, and the bar's text follows at once.
  const float sy = static_cast<float>(Config::getInstance().stageScaleY);
  // Fetches the label anew on each call, so the same lambda serves before and after the tap. The
  // expected size is the design's line size times the text step times the stage's scale: with 150
  // % that is LINE_SIZE * 1.5 * sy, and after the tap LINE_SIZE * sy.
  auto barText = [&] { return app->views()->chat()->bottomBar()->decisionLabel()->fontSize(); };
  EXPECT_NEAR(barText(), ChatBottom::LINE_SIZE * 1.5f * sy, 0.01);
  tap(menu().switchButton("textsize"));
  pass(50);
  EXPECT_EQ(app->playerOptions()->get(PlayerOptionsModel::TEXT_SIZE), 100);
  EXPECT_NEAR(barText(), ChatBottom::LINE_SIZE * sy, 0.01);
  settings().setSetting("language", "de");
  app->reloadSoon();
  // The restart above set the count to 0 and start() brought it to 1, so the reload for the new
  // language makes it 2.
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  pass(2500);
  openMenu();
  screenshot("menu_comfort_de");
}

TEST_F(FrameTest, WithLessMotionThePanelsAndTheFullScreenPictureFadeInPlace) {
  start();
  app->playerOptions()->set(PlayerOptionsModel::REDUCED_MOTION, 1);
  const float sy = static_cast<float>(Config::getInstance().stageScaleY);
  const float W = display->stage().stageWidth(), H = display->stage().stageHeight();
  // What lies in the top layer under a name (the full-screen picture is made on each call).
  auto onTop = [&](const std::string& name) -> fw::DisplayObject* {
    // Searches the app's layers for the one named topLayer and then its children. Null means that
    // nothing of that name is up, which is also how the picture's case recognises that it has
    // closed.
    for (const auto& layer : app->children()) {
      auto* sprite = dynamic_cast<fw::Sprite*>(layer.get());
      if (!sprite || layer->name() != "topLayer") continue;
      for (const auto& child : sprite->children()) {
        if (child->name() == name) return child.get();
      }
    }
    return nullptr;
  };
  auto picture = [&]() -> fw::DisplayObject* {
    auto* show = dynamic_cast<PictureShow*>(onTop("PictureShow"));
    return show ? show->picture().get() : nullptr;
  };
  struct Case {
    const char* name;
    std::function<void()> open, close;
    std::function<fw::DisplayObject*()> panel;
    std::function<bool()> gone;
    // A negative scale stands for a panel without a known size: the check then takes the size
    // found 100 ms after opening and demands that it stays. A negative x in the place leaves the
    // position unchecked, as for the Skipcoins overlay and the menu.
    float scale;  // the panel's size all the way in and out
    fw::Point place;
  };
  const std::vector<Case> cases = {
      {"popup",
       [&] { app->showPopup("Are you still there?", "Torvia", "info", {}); },
       [&] { tap(popup().closeButton()); },
       [&] { return popup().panel(); },
       [&] { return !popup().visible(); },
       sy,
       {320 * sy, 1136 * sy * 0.2f}},
      {"skipcoins",
       [&] { app->showCurrencyShop(); },
       [&] { tap(app->views()->currencyShop()->closeButton()); },
       [&] { return app->views()->currencyShop()->panel(); },
       [&] { return !app->views()->currencyShop() || !app->views()->currencyShop()->visible(); },
       sy,
       {-1, -1}},
      {"menu",
       [&] { tap(header().menuButton->button().get()); },
       [&] { menu().toggle(); },
       [&] { return menu().panel(); },
       [&] { return !menu().visible(); },
       sy,
       {-1, -1}},
      {"picture",
       [&] {
         app->showFullscreenPicture({{"filename", "vedraprofil"}}, 200, 400, 100, 80);
       },
       [&] {
         tapAt({W / 2, H / 2});
       },
       picture,
       [&] { return !onTop("PictureShow"); },
       -1,
       {W / 2, H / 2}},
  };
  // Each panel is looked at twice on its way in, at 100 ms and at 250 ms, and once on its way out.
  // At 100 ms the alpha must lie between 0.1 and 0.9 and at 250 ms it must be 1, while size and
  // place stay the same throughout. A panel that grew or flew in would fail in the first look.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    pass(100);
    fw::DisplayObject* panel = c.panel();
    ASSERT_NE(panel, nullptr);
    const float scale = c.scale > 0 ? c.scale : panel->scaleY();
    auto inPlace = [&] {
      EXPECT_NEAR(panel->scaleY(), scale, 1e-3);  // no growing or shrinking
      if (c.place.x >= 0) {                       // no flying
        EXPECT_NEAR(panel->x(), c.place.x, 0.5f);
        EXPECT_NEAR(panel->y(), c.place.y, 0.5f);
      }
    };
    EXPECT_GT(panel->alpha(), 0.1f);  // half way through the fade
    EXPECT_LT(panel->alpha(), 0.9f);
    inPlace();
    pass(150);
    EXPECT_FLOAT_EQ(panel->alpha(), 1);
    inPlace();
    c.close();
    pass(100);
    EXPECT_LT(panel->alpha(), 0.9f);
    inPlace();
    pass(1100);
    // Asks for the panel afresh instead of using the pointer from above: the full-screen picture
    // is taken away when it closes, and the pointer may no longer be valid after the long wait.
    EXPECT_TRUE(c.gone());
  }
}

TEST_F(FrameTest, WithLessMotionTheStartScreenStandsStill) {
  // Two frames a few seconds apart: the fog drifts between them, unless the player asked for
  // less motion (the option is read at the start, as after a restart).
  const std::string first = data.file("first.png"), later = data.file("later.png");
  // Takes two pictures 3 seconds of game time apart and compares the files byte for byte, so a
  // single changed pixel counts as movement.
  auto framesAlike = [&] {
    display->screenshot(first);
    pass(3000);
    display->screenshot(later);
    return fw::files::readBytes(first) == fw::files::readBytes(later);
  };
  start();
  // The counter-check: with motion allowed the frames must differ. Without it, the later result
  // could come from a fog that is not drawn at all.
  EXPECT_FALSE(framesAlike());
  app->playerOptions()->set(PlayerOptionsModel::REDUCED_MOTION, 1);
  ASSERT_TRUE(app->finishWrites(2000));  // stored, as the game stores it before it closes
  display->stage().removeChild(app.get());
  app.reset();
  ready = 0;
  start();
  // What the start still loads on its workers (later under load) may change one frame; the fog
  // would change every one.
  bool still = false;
  // One pair of equal frames is enough, with up to five tries of 3 seconds each. Moving fog would
  // spoil all five, while a late picture spoils the try it falls into.
  for (int attempt = 0; attempt < 5 && !still; ++attempt) still = framesAlike();
  EXPECT_TRUE(still);
  screenshot("start_screen_less_motion");
}

TEST_F(FrameTest, NotificationsAreAskedForOnlyWhileNotAllowed) {
  start();
  openMenu();
  // The precondition of the first half: with the permission already given, the switch would go on
  // without a question, as the second half shows.
  ASSERT_NE(settings().getSettingText("push_auth"), "authorized");
  tap(menu().switchButton("push_on"));
  pass(800);
  ASSERT_TRUE(popup().isOpen());
  EXPECT_EQ(popup().mode(), "choice");
  EXPECT_EQ(popup().title(), app->transl("push_popup_title"));
  tap(popup().closeButton());  // "No"
  pass(800);
  EXPECT_EQ(settings().getSettingText("push_auth"), "denied");
  EXPECT_TRUE(menu().isSelected("push_off"));
  // Written straight into the settings to stand for a permission granted meanwhile; the same
  // switch must now work without the popup.
  settings().setSetting("push_auth", "authorized");
  tap(menu().switchButton("push_on"));
  pass(800);
  EXPECT_FALSE(popup().isOpen());
  EXPECT_TRUE(menu().isSelected("push_on"));
}

TEST_F(FrameTest, SwitchingNotificationsOffWithdrawsTheRemindersAlreadyScheduled) {
  // Has to exist before start(), which hands it to the app in place of the desktop's own service.
  reminders = std::make_shared<fw::RecordingNotificationService>();
  start();
  settings().setSetting("push_auth", "authorized");
  // Planned 3600 ahead, far beyond the time this test lets pass, so the reminder can leave the
  // pending list by being withdrawn but not by falling due.
  app->notificationsModel()->sendNotification(7, "", "Torvia", "Are you there?", std::nullopt,
                                              std::nullopt, 3600);
  ASSERT_EQ(reminders->pending.size(), 1u);
  openMenu();
  tap(menu().switchButton("push_off"));
  pass(800);
  EXPECT_EQ(settings().getSettingText("push_auth"), "denied");
  EXPECT_TRUE(reminders->pending.empty()) << "a reminder would still reach the desktop";
}

TEST_F(FrameTest, SwitchingTheLanguageReloadsTheGameWhereTheStoryStood) {
  start();
  // The nodes are kept from before the reload and compared by id afterwards, since the models may
  // hold new objects then. A missing node counts as -1, so having none before and none after is
  // equal too.
  NodePtr latest = app->nodesModel()->getLatestNodeCached();
  NodePtr current = app->nodesModel()->getCurrentNodeCached();
  openMenu();
  tap(menu().switchButton("lang_en"));  // the language in force: nothing happens
  pass(100);
  // A reload would have raised the count to 2 in time; the wait for 2 below therefore belongs to
  // the tap on the other language.
  EXPECT_EQ(ready, 1);
  tap(menu().switchButton("lang_de"));
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  EXPECT_EQ(settings().getSettingText("language"), "de");
  EXPECT_EQ(app->transl("Ja"), "Ja");
  EXPECT_EQ(app->transl("mainmenu_title"), "Einstellungen");
  NodePtr latestAfter = app->nodesModel()->getLatestNodeCached();
  NodePtr currentAfter = app->nodesModel()->getCurrentNodeCached();
  EXPECT_EQ(latest ? latest->id : -1, latestAfter ? latestAfter->id : -1);
  EXPECT_EQ(current ? current->id : -1, currentAfter ? currentAfter->id : -1);
  EXPECT_FALSE(app->mainMenu()->isOpen());  // a new menu, closed
}

TEST_F(FrameTest, TheLinkRowsOpenThePagesOfThePlayersLanguage) {
  start();
  Config& config = Config::getInstance();
  struct Case {
    const char* language;
    const char* row;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"de", "news", config.WEB_PAGE_DE},
      {"en", "news", config.WEB_PAGE_EN},
      {"de", "games", config.OTHER_GAME_PAGE_DE},
      {"en", "games", config.OTHER_GAME_PAGE_EN},
      {"de", "support", config.WEB_PAGE_DE + "kontakt.php"},
      {"en", "support", config.WEB_PAGE_EN + "contact.php"},
  };
  openMenu();
  for (const Case& c : cases) {
    // The language is changed in the settings without a reload and the menu stays open, so the row
    // has to read the language at the moment of the tap and not when it was built.
    settings().setSetting("language", c.language);
    browser->opened.clear();
    tap(menu().linkRow(c.row));
    ASSERT_EQ(browser->opened.size(), 1u) << c.row;
    EXPECT_EQ(browser->opened[0], c.url) << c.language << " " << c.row;
  }
}

TEST_F(FrameTest, TheProgressRowWritesTheFileToTheDataFolderAndThePopupSaysWhere) {
  start();
  openMenu();
  screenshot("menu_progress_row");
  const std::string file = fw::files::join(data.file("storage"), ProgressTransfer::FILE_NAME);
  tap(menu().linkRow("progress"));
  // The file is written in the background, so the popup is waited for and not expected straight
  // after the tap.
  ASSERT_TRUE(drive([&] { return popup().isOpen(); }));
  pass(800);
  EXPECT_EQ(popup().title(), app->transl("progress_saved_title"));
  EXPECT_NE(popup().text().find(file), std::string::npos) << popup().text();
  screenshot("progress_saved_popup");
  std::string error;
  std::optional<ProgressTransfer::Document> document = ProgressTransfer::load(file, &error);
  ASSERT_TRUE(document) << error;
  EXPECT_EQ((*document)["progress"]["nodes"][0]["id"], 1185);  // a new game stands at its start
  tap(popup().closeButton());
  pass(800);

  // A data folder that cannot take the file: the popup says so, the game goes on.
  ASSERT_TRUE(fw::files::remove(file));
  // Creates a folder under the very name the file should have, with another folder inside it. A
  // file cannot be written in its place, whatever rights the account running the test has.
  fs::create_directories(file + "/in-the-way");
  tap(menu().linkRow("progress"));
  ASSERT_TRUE(drive([&] { return popup().isOpen(); }));
  EXPECT_EQ(popup().title(), app->transl("progress_failed_title"));
  EXPECT_NE(popup().text().find("could not be written"), std::string::npos) << popup().text();
  tap(popup().closeButton());
  pass(800);

  settings().setSetting("language", "de");
  app->reloadSoon();
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  pass(2500);
  openMenu();
  fw::Button* row = menu().linkRow("progress");
  // The check is repeated in German because the row's label has another length there and must
  // still fit.
  EXPECT_LE(row->labelField().textWidth(), row->width());
  screenshot("menu_progress_row_de");
}

// --- Popup -----------------------------------------------------------------------------------

TEST_F(FrameTest, ThePopupAnswersWhatItsButtonsSay) {
  start();
  std::vector<std::string> answers;
  // Makes a callback that notes who was asked and what came back. The name is copied into it
  // because the callback outlives this call, while the list of answers is held by reference and
  // lives until the end of the test.
  auto record = [&](const char* who) {
    return
        [&answers, who](bool yes) { answers.push_back(std::string(who) + (yes ? " yes" : " no")); };
  };
  // Info: "Ok" answers false.
  app->showPopup("Short.", "Info", "info", record("info"));
  pass(800);
  EXPECT_FALSE(popup().confirmButton()->visible());
  EXPECT_EQ(popup().closeButton()->label(), "Ok");
  screenshot("popup_info");
  tap(popup().closeButton());
  tap(popup().closeButton());  // a second press while it closes does nothing
  pass(800);
  EXPECT_FALSE(popup().visible());
  // Two questions in a row: only the second is ever answered.
  app->showPopup("First?", "One", "choice", record("first"));
  app->showPopup("Second?", "Two", "choice", record("second"));
  pass(800);
  EXPECT_EQ(popup().text(), "Second?");
  EXPECT_EQ(popup().confirmButton()->label(), app->transl("Ja"));
  EXPECT_EQ(popup().closeButton()->label(), app->transl("Nein"));
  screenshot("popup_choice");
  // Confirm is the left button.
  EXPECT_LT(popup().confirmButton()->x(), popup().closeButton()->x());
  tap(popup().confirmButton());
  pass(800);
  // Two entries for three questions: the info popup answered once in spite of two presses, and the
  // first question was dropped without an answer when the second replaced it.
  EXPECT_EQ(answers, (std::vector<std::string>{"info no", "second yes"}));
}

TEST_F(FrameTest, ALongPopupTextScrollsAndAShortOneMakesThePopupShorter) {
  start();
  app->showPopup("One line.", "Info", "info", nullptr);
  pass(800);
  // The heights of the short popup are kept as numbers, because the same popup object is used
  // again for the long text and changes its size.
  const float shortHeight = popup().scroller()->viewHeight();
  const float shortPanel = popup().panel()->getBounds(nullptr).height;
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "Torvia writes a long message that needs room. ";
  app->showPopup(longText, "Info", "info", nullptr);
  pass(800);
  // Forty sentences exceed the limit, so the text area stops at its maximum height and the
  // remainder becomes scroll range; the one-line text stayed below the limit and made a smaller
  // panel.
  EXPECT_FLOAT_EQ(popup().scroller()->viewHeight(), Popup::MAX_TEXT_HEIGHT);
  EXPECT_GT(popup().scroller()->maxVerticalScrollPosition(), 0);
  EXPECT_LT(shortHeight, Popup::MAX_TEXT_HEIGHT);
  EXPECT_GT(popup().panel()->getBounds(nullptr).height, shortPanel);
  screenshot("popup_long");
}

TEST_F(FrameTest, AtTheLargestTextSizeThePopupsTextsStayInsideTheirPieces) {
  start();
  app->playerOptions()->set(PlayerOptionsModel::TEXT_SIZE, 150);
  std::string text;
  for (int i = 0; i < 6; ++i) text += "Torvia has been quiet for a while now. ";
  app->showPopup(text, "Benachrichtigungen erlauben?", "choice", nullptr);
  pass(800);
  screenshot("popup_150");
  const fw::TextField& title = *popup().titleLabel();
  const fw::TextField& body = *popup().textLabel();
  // The title may grow by less than the chosen step, because it has to stay within the header's
  // height and its own width; the body text can scroll and so takes the full factor of 1.5.
  EXPECT_GE(title.fontSize(), Popup::TITLE_SIZE);  // never below the design's size
  EXPECT_NEAR(body.fontSize(), Popup::TEXT_SIZE * 1.5f, 0.01);
  // The title inside the header, the text inside its scroller (which scrolls what is longer),
  // the answers inside their buttons.
  EXPECT_GE(title.y(), 0);
  EXPECT_LE(title.y() + title.textHeight(), Popup::HEADER_HEIGHT);
  EXPECT_LE(title.textWidth(), title.boxWidth());
  EXPECT_LE(body.textWidth(), body.boxWidth());
  EXPECT_EQ(popup().scroller()->viewHeight(), Popup::MAX_TEXT_HEIGHT);
  // What can be scrolled is exactly the part of the text that does not fit: its height less the
  // visible height, give or take 1.
  EXPECT_NEAR(popup().scroller()->maxVerticalScrollPosition(),
              body.textHeight() - Popup::MAX_TEXT_HEIGHT, 1);
  for (fw::Button* button : {popup().confirmButton(), popup().closeButton()}) {
    EXPECT_NEAR(button->labelField().fontSize(), 45, 0.01);
    // Dividing by the scale turns the button's width on screen into the units in which its label
    // is measured.
    EXPECT_LE(button->labelField().textWidth(), button->width() / button->scaleX());
  }
}

TEST_F(FrameTest, APopupWithdrawnByAnOlderQuestionStaysUp) {
  start();
  app->showPopup("Skip?", "Wait", "choice", nullptr);
  // Each question has its own number, and withdraw() acts if the number given is that of the
  // question now shown. The number is therefore taken before the next showPopup() replaces it; the
  // old one then does nothing, and the current one closes the popup.
  const uint64_t skipOffer = popup().currentQuestion();
  app->showPopup("Allow?", "Notifications", "choice", nullptr);
  popup().withdraw(skipOffer);  // the wait ended, but its offer was already replaced
  pass(800);
  EXPECT_TRUE(popup().isOpen());
  popup().withdraw(popup().currentQuestion());
  pass(800);
  EXPECT_FALSE(popup().visible());
}

// --- Keys ------------------------------------------------------------------------------------

TEST_F(FrameTest, EnterAndEscapeAnswerThePopupCloseWhatIsOpenOrOpenTheMenu) {
  start();
  std::vector<int> answers;  // 1 yes, 0 no
  auto record = [&](bool yes) { answers.push_back(yes ? 1 : 0); };
  struct Case {
    const char* mode;
    fw::Key key;
    int answer;
  };
  // An info popup has a single button, which answers false, so Enter and Escape both give 0 there.
  // With a choice, Enter gives 1 and Escape 0. Comparing with a list of one entry also proves that
  // a key answers once and not twice.
  for (const Case& c : {Case{"choice", fw::Key::Enter, 1}, Case{"choice", fw::Key::Escape, 0},
                        Case{"info", fw::Key::Enter, 0}, Case{"info", fw::Key::Escape, 0}}) {
    answers.clear();
    app->showPopup("?", "Info", c.mode, record);
    pass(800);
    press(c.key);
    pass(800);
    EXPECT_EQ(answers, std::vector<int>{c.answer}) << c.mode;
    EXPECT_FALSE(popup().visible());
  }
  // The key works on what is uppermost: a popup gets its answer, an open menu or overlay closes,
  // and with nothing open the menu comes up.
  press(fw::Key::Escape);  // nothing open: the menu
  pass(400);
  EXPECT_TRUE(menu().isOpen());
  press(fw::Key::Enter);  // the menu takes every key; nothing reaches the chat
  EXPECT_TRUE(menu().isOpen());
  press(fw::Key::Escape);
  pass(400);
  EXPECT_FALSE(menu().visible());
  app->showCurrencyShop();
  pass(800);
  press(fw::Key::Escape);
  pass(1100);
  EXPECT_FALSE(app->views()->currencyShop()->visible());
}

// --- Cross-promotion and sharing -------------------------------------------------------------

TEST_F(FrameTest, ThePromotedAppsShowUnderTheMenuAndInTheOverlayAndOpenTheirStorePages) {
  start();
  // The promotion pictures are loaded by workers and may come later than the ready report.
  ASSERT_TRUE(drive([&] { return AssetManager::getInstance().getTexture("zandrok") != nullptr; }));
  openMenu();
  MainmenuShare& share = *menu().share();
  ASSERT_EQ(share.buttons().size(), 2u);
  EXPECT_EQ(share.buttons()[0]->ad()["title_de"], "ZANDROK");
  browser->opened.clear();
  tap(&share.buttons()[1]->button());
  ASSERT_EQ(browser->opened.size(), 1u);
  EXPECT_EQ(browser->opened[0], share.buttons()[1]->ad()["link_android"].get<std::string>());
  tap(menu().closeButton());
  pass(400);
  // The overlay's row leaves out the partner's icon; the share tile comes last.
  app->showCurrencyShop();
  pass(800);
  CurrencyShopShare& row = *app->views()->currencyShop()->share();
  // Two tiles in all, with the share tile at the end, so back() below is sure to reach it.
  EXPECT_EQ(row.tiles().size(), 2u);
  screenshot("promotion_row");
  // On the desktop the share tile opens the web page and pays nothing.
  settings().setSetting("reward_fbshare", 40);
  // A reward is set on purpose: an unchanged balance then shows that the desktop does not pay, and
  // not that there was nothing to pay.
  const int64_t before = settings().getSettingInt("premium_currency");
  browser->opened.clear();
  tap(row.tiles().back().get());
  EXPECT_EQ(browser->opened, std::vector<std::string>{app->getShareLink()});
  EXPECT_EQ(settings().getSettingInt("premium_currency"), before);
}

TEST_F(FrameTest, ANewServerListReplacesTheBannersWithPicturesFetchedFromTheServer) {
  start(/*withServer=*/true);
  AssetManager& assets = AssetManager::getInstance();
  // The old list's picture must be there first; its absence further down then shows that the
  // replacement removed it.
  ASSERT_TRUE(drive([&] { return assets.getTexture("zandrok") != nullptr; }));
  // The server keeps its pictures in its update folder; the game fetches them over HTTP.
  const fs::path pictures = fs::path(data.file("server")) / "updates" / "prod";
  // The folder matches the address built below: a file in updates/prod of the server's data folder
  // is fetched as updates/prod/ under the server's base address.
  fs::create_directories(pictures);
  const fs::path promo = fs::path(VEDRA_TEST_ASSETS_DIR) / "graphics/content/promo";
  fs::copy_file(promo / "promo_lumen_icon.png", pictures / "lumen_icon.png");
  fs::copy_file(promo / "promo_lumen_banner.jpg", pictures / "lumen_banner.jpg");
  const std::string base = server->base() + "updates/prod/";
  auto entry = [&](int id, const std::string& icon, const std::string& banner,
                   const std::string& iconPath) {
    // One row as the server would send it. The banner's address is always put together from the
    // server's base, while the icon's comes in from the caller, so that a row can carry a local
    // path and test that it is not fetched.
    return nlohmann::json{{"id", id},
                          {"title_de", "LUMEN"},
                          {"title_en", "LUMEN"},
                          {"description_de", "Licht"},
                          {"description_en", "Light"},
                          {"image_path", iconPath},
                          {"image_name", icon},
                          {"banner_path", base + banner + ".jpg"},
                          {"banner_name", banner},
                          {"image_width", 180},
                          {"image_height", 180},
                          {"link_ios", "https://apps.example/ios/" + icon},
                          {"link_android", "https://apps.example/android/" + icon}};
  };
  openMenu();
  // The list itself is handed over directly, without asking the server for it; the pictures it
  // names still travel over HTTP, which is why the new buttons have to be waited for.
  app->adsModel()->applyFetchAnswer(
      {{"unserespiele",
        {entry(9, "lumen_icon", "lumen_banner", base + "lumen_icon.png"),
         // A server naming the game's own dimming picture takes nothing away from the game.
         entry(10, "trans", "trans", base + "trans.png"),
         // Only web addresses are fetched.
         entry(11, "passwd", "lumen_banner", "/etc/passwd")}}});
  EXPECT_TRUE(menu().share()->buttons().empty());  // emptied while the list is replaced
  ASSERT_TRUE(drive([&] { return !menu().share()->buttons().empty(); }));
  ASSERT_EQ(menu().share()->buttons().size(), 2u);  // the first two rows
  EXPECT_EQ(menu().share()->buttons()[0]->ad()["image_name"], "lumen_icon");
  EXPECT_NE(assets.getTexture("lumen_banner"), nullptr);
  EXPECT_EQ(assets.getTexture("zandrok"), nullptr);  // the old list's pictures went with it
  EXPECT_NE(assets.getTexture("trans"), nullptr);
  EXPECT_EQ(assets.getTexture("passwd"), nullptr);
  screenshot("promotion_replaced");
  // The same list again changes nothing.
  const auto before = menu().share()->buttons()[0];
  app->adsModel()->applyFetchAnswer(
      {{"unserespiele", {entry(9, "lumen_icon", "lumen_banner", "")}}});
  pass(200);
  // Compares the objects, not their contents: the same button is still in place, so the list was
  // not rebuilt.
  EXPECT_EQ(menu().share()->buttons()[0], before);
}

TEST_F(FrameTest, TheShareTilePaysOnceOnAPhoneAndOnlyOpensThePageOnTheDesktop) {
  struct Case {
    const char* os;
    int reward;
    const char* descriptionId;
    std::vector<int64_t> balances;  // after the first and the second share
    std::vector<std::string> opened;
  };
  Config& config = Config::getInstance();
  start();
  const std::string page = app->getShareLink();
  // On the desktop the page opens on both taps and the balance stays 0 in spite of a reward of 60.
  // On Android no page is opened: a reward of 0 pays nothing, and one of 60 pays on the first tap
  // and not again, so the balances read 60 and 60.
  const std::vector<Case> cases = {
      {"Linux 6.1", 60, "share_web_desc", {0, 0}, {page, page}},
      {"Android 14", 0, "fb_share_desc", {0, 0}, {}},
      {"Android 14", 60, "fb_share_desc", {60, 60}, {}},
  };
  for (const Case& c : cases) {
    config.osString = c.os;
    settings().setSetting("reward_fbshare", c.reward);
    // The mark and the balance are cleared for each case. A mark left from an earlier round would
    // hold back the payment this one expects.
    settings().setSetting("fbshare_rewarded", 0);
    settings().setSetting("premium_currency", 0);
    browser->opened.clear();
    app->reload();  // a new overlay, built for this system
    // The state is asked here instead of the ready count, which goes on rising with each round of
    // the loop.
    ASSERT_TRUE(drive([&] { return app->state() == App::State::Running && app->views(); }));
    pass(2500);
    app->showCurrencyShop();
    pass(800);
    CurrencyShopShare& row = *app->views()->currencyShop()->share();
    // The cast yields null if the last tile is of another kind, so it also checks that the share
    // tile closes the row.
    auto* tile = dynamic_cast<CurrencyShopFbShareButton*>(row.tiles().back().get());
    ASSERT_NE(tile, nullptr);
    std::string expected = app->transl(c.descriptionId);
    // The reward replaces the placeholder if the text has one; a text without it is compared as it
    // stands.
    if (size_t at = expected.find("%s"); at != std::string::npos) {
      expected.replace(at, 2, std::to_string(c.reward));
    }
    EXPECT_EQ(tile->description().text(), expected) << c.os;
    std::vector<int64_t> balances;
    for (int i = 0; i < 2; ++i) {
      tap(&tile->button());
      balances.push_back(settings().getSettingInt("premium_currency"));
    }
    EXPECT_EQ(balances, c.balances) << c.os << " " << c.reward;
    EXPECT_EQ(browser->opened, c.opened) << c.os;
    EXPECT_EQ(settings().getSettingInt("fbshare_rewarded"), c.balances.back() > 0 ? 1 : 0);
    // The overlay's box shows the reward at once.
    EXPECT_EQ(app->views()->currencyShop()->balance()->text(), std::to_string(c.balances.back()));
  }
}

TEST_F(FrameTest, TheRatePanelPaysEachRewardOnce) {
  start();
  settings().setSetting("reward_storelink", 25);
  settings().setSetting("language", "de");
  // The test builds this panel itself and puts it up as an overlay, so it also takes it down again
  // at the end.
  auto panel = std::make_shared<RatePopup>(*app);
  app->addOverlay(panel);
  panel->setPosition((640 - RatePopup::WIDTH) / 2, 300);
  panel->show();
  pass(900);
  EXPECT_FLOAT_EQ(panel->alpha(), 1);
  screenshot("rate_panel");
  EXPECT_EQ(panel->storeButton()->name(), "google");
  const int64_t before = settings().getSettingInt("premium_currency");
  tap(panel->storeButton());
  pass(800);
  tap(popup().closeButton());  // the reward's notice lies over the panel until it is read
  pass(800);
  tap(panel->storeButton());
  // Two taps raise the balance by 25 once, while the store page opens both times, as the next
  // check shows.
  EXPECT_EQ(settings().getSettingInt("premium_currency"), before + 25);
  EXPECT_EQ(browser->opened, std::vector<std::string>(2, Config::getInstance().STORE_ANDROID));
  tap(panel->shareButton());
  EXPECT_EQ(browser->opened.back(), Config::getInstance().WEB_PAGE_DE);
  app->removeOverlay(panel);
}

TEST_F(FrameTest, AnotherLookHasNoBalanceButKeepsItsMenuAndAFadedChatStartsWithoutHeader) {
  start();
  settings().setSetting("chat_fade", 0);
  // Finds the first look that is not the default and runs at once, so the result can be const. It
  // is null if there is no such look, which the assertion below catches.
  const ChatTypePtr other = [&] {
    for (const ChatTypePtr& type : app->chatTypesModel()->chatTypes()) {
      if (!type->isDefault()) return type;
    }
    return ChatTypePtr();
  }();
  ASSERT_NE(other, nullptr);
  bool stored = false;
  // The change is stored in the background and reported through the callback, which writes to a
  // local variable; the test waits for it before it reloads, so that the reload finds the new
  // look.
  app->chatTypesModel()->setTypeActive(other->id, [&] { stored = true; });
  ASSERT_TRUE(drive([&] { return stored; }));
  app->reload();
  ASSERT_TRUE(drive([&] { return ready == 2; }));
  pass(500);
  EXPECT_EQ(header().avatar()->button(), nullptr);
  // Asks for the balance outright: in this look it has to stay hidden even then, and not merely
  // because nobody has shown it yet.
  header().currency->show();
  EXPECT_FALSE(header().currency->visible());
  EXPECT_FLOAT_EQ(header().alpha(), 0);
  // Sound, language and export stay in reach on any phone: the button and Escape.
  EXPECT_TRUE(header().menuButton->visible());
  press(fw::Key::Escape);
  pass(1000);
  EXPECT_TRUE(app->views()->mainMenu()->isOpen());
}

}  // namespace
}  // namespace vedra
