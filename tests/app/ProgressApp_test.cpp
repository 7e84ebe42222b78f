// Moving a game to a new device with the real pieces: the whole game headless on the shipped
// story writes its progress from the menu in the middle of a busy wait, the game binary reads it
// into the data folder of a device that never ran the game, and the game started there waits
// the same wait with the same time left.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "App.h"
#include "Config.h"
#include "control/Autoplay.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Files.h"
#include "framework/platform/Display.h"
#include "model/Node.h"
#include "model/NodesModel.h"
#include "services/ProgressTransfer.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/AssetManager.h"
#include "view/GameViews.h"
#include "view/components/Popup.h"
#include "view/components/header/MainMenu.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string installDir() {
  return fs::path(VEDRA_TEST_ASSETS_DIR).parent_path().string();
}

struct Exit {
  int code = -1;
  std::string out, err;
};

class ProgressAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::getInstance();
    config.reset();
    config.osString = "Linux";
    config.systemLanguage = "en";
    config.URL_LIVE = "http://127.0.0.1:9/";  // refused at once
    config.ALLOW_HTTP = true;
  }
  void TearDown() override {
    stopGame();
    Config::getInstance().reset();
  }

  // The game on a small headless screen (the story does not care, the renderer costs by pixel).
  void startGame(const std::string& storage) {
    fw::DisplayOptions options;
    options.headless = true;
    options.width = 90;
    options.height = 160;
    options.fit = fw::StageFit::Contain;
    display = std::make_unique<fw::Display>(loop, options);
    Config::getInstance().onResize(display->stage().stageWidth(), display->stage().stageHeight());
    App::Options appOptions;
    appOptions.installDir = installDir();
    appOptions.storageDir = storage;
    appOptions.onReady = [this] { ++ready; };
    ready = 0;
    app = std::make_shared<App>(loop, display->stage(), nullptr, appOptions);
    display->stage().addChild(app);
    ASSERT_TRUE(drive([&] { return ready > 0; })) << "stopped in state " << int(app->state());
  }
  void stopGame() {
    if (app) app->finishWrites(2000);
    if (display) display->stage().removeChildren();
    app.reset();
    AssetManager::destroy();
    display.reset();
  }
  // Worker threads post their results while the clock moves in steps; a step waits for the
  // database's answers only when it has work, so a long stretch of story passes quickly.
  bool drive(const std::function<bool()>& done, int maxSteps = 20000, int stepMs = 20) {
    for (int i = 0; i < maxSteps && !done(); ++i) {
      loop.advance(stepMs);
      const bool writing = app && app->state() == App::State::Running && !app->db().idle();
      if (writing) {
        // The game's clock waits for its writes, however slow the machine is.
        loop.runUntil([&] { return app->db().idle(); }, 2000);
      } else {
        loop.runUntil([] { return false; }, app && app->state() == App::State::Running ? 0 : 1);
      }
    }
    return done();
  }
  NodePtr current() {
    NodesModel* nodes = app ? app->nodesModel() : nullptr;
    return nodes && !nodes->currentNodes().empty() ? nodes->currentNodes().front() : nullptr;
  }

  // The game binary with the test's install directory; its output is collected.
  Exit vedra(const std::string& arguments) {
    const std::string out = data.file("out.txt"), err = data.file("err.txt");
    const std::string command = std::string("'") + VEDRA_BIN + "' --assets '" + installDir() +
                                "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    Exit run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = fw::files::readText(out).value_or("");
    run.err = fw::files::readText(err).value_or("");
    return run;
  }

  testdb::TempDir data;
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop{clock};
  std::unique_ptr<fw::Display> display;
  std::shared_ptr<App> app;
  int ready = 0;
};

TEST_F(ProgressAppTest, TheMenusFileMovesAGameInABusyWaitToADeviceThatNeverRanIt) {
  const std::string oldPhone = data.file("old"), newPhone = data.file("new");
  NodePtr waiting;
  int64_t started = 0, waitEnd = 0;  // the wait's start and the moment its countdown ends
  std::string file;
  {
    Autoplay::Options options;
    options.seed = 4;
    options.transcriptFile = data.file("transcript.txt");
    Autoplay autoplay(loop, options);
    startGame(oldPhone);
    // The first wait of the story that still has a while to run, its skip offer answered.
    ASSERT_TRUE(drive(
        [&] {
          NodePtr node = current();
          return node && node->hasStatus(Node::WAITING) && !app->views()->popup()->isOpen() &&
                 app->mainMenu()->getBusyCountdown() > 20000;
        },
        5000, 100))
        << fw::files::readText(options.transcriptFile).value_or("(nothing shown)");
    waiting = current();
    started = waiting->date_start;
    waitEnd = clock->epochMs() + app->mainMenu()->getBusyCountdown();

    app->mainMenu()->openLink("progress");
    Popup& popup = *app->views()->popup();
    ASSERT_TRUE(drive([&] { return popup.isOpen(); }, 2000, 5));
    file = fw::files::join(oldPhone, ProgressTransfer::FILE_NAME);
    EXPECT_EQ(popup.title(), app->transl("progress_saved_title"));
    EXPECT_NE(popup.text().find(file), std::string::npos) << popup.text();
    stopGame();
  }
  ASSERT_TRUE(fw::files::exists(file));

  // A broken file is refused before anything is made on the new phone.
  ASSERT_TRUE(fw::files::writeAtomic(data.file("broken.json"), "{\"format\": 1, \"game\""));
  Exit refused =
      vedra("--import-progress '" + data.file("broken.json") + "' --data-dir '" + newPhone + "'");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("its JSON is malformed"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(newPhone));
  Exit nothing =
      vedra("--export-progress '" + data.file("x.json") + "' --data-dir '" + newPhone + "'");
  EXPECT_EQ(nothing.code, 1);
  EXPECT_NE(nothing.err.find("no game is stored"), std::string::npos) << nothing.err;

  Exit imported = vedra("--import-progress '" + file + "' --data-dir '" + newPhone + "'");
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_NE(imported.out.find("kept as " + newPhone + "/assets/db/TorviaDB.db.before-import-"),
            std::string::npos)
      << imported.out;
  // Written out again on the new phone, it is the same progress.
  const std::string again = data.file("again.json");
  Exit exported = vedra("--export-progress '" + again + "' --data-dir '" + newPhone + "'");
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(json::parse(*fw::files::readText(again))["progress"],
            json::parse(*fw::files::readText(file))["progress"]);

  startGame(newPhone);
  ASSERT_TRUE(drive([&] { return current() != nullptr; }, 2000, 5));
  EXPECT_EQ(current()->id, waiting->id);
  EXPECT_TRUE(current()->hasStatus(Node::WAITING));
  EXPECT_EQ(current()->date_start, started);
  // The countdown steps in whole seconds.
  EXPECT_NEAR(clock->epochMs() + app->mainMenu()->getBusyCountdown(), waitEnd, 1000);
  // The wait ends when it would have ended on the old phone.
  const int64_t id = waiting->id;
  ASSERT_TRUE(drive([&] {
    NodePtr node = app->nodesModel()->getNodeById(id);
    return node && !node->hasStatus(Node::WAITING);
  }));
  EXPECT_GE(clock->epochMs(), waitEnd - 1000);
  EXPECT_LE(clock->epochMs(), waitEnd + 100);
}

}  // namespace
}  // namespace vedra
