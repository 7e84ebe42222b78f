#pragma once
// The chat screen on a headless display, with the built art in a real asset manager, playing the
// fixture story of story/ through the real models, walk and chat controller (a StoryWorld on a
// manual clock, its database file in a temporary folder). The host hands the views the world's
// models; what the chat asks of the application beyond them (start screen, overlays, store and
// share) is recorded.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StoryWorld.h"
#include "control/ChatController.h"
#include "framework/controls/StageJuggler.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/KeyEvent.h"
#include "framework/display/Stage.h"
#include "framework/platform/Display.h"
#include "model/LanguageModel.h"
#include "model/NodesModel.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "tools/story/DefaultKey.h"
#include "utils/AssetManager.h"
#include "view/Chat.h"
#include "view/ChatHost.h"
#include "view/components/chat/ChatList.h"
#include "view/components/chat/entries/ChatListEntry.h"

namespace vedra::chattest {

class TestChatHost : public ChatHost {
 public:
  TestChatHost(play::StoryWorld& world, fw::Stage& stage, AssetManager& assets)
      : world_(world), stage_(stage), assets_(assets) {}

  std::string transl(const std::string& key) override {
    return world_.langModel() ? world_.langModel()->getLang(key) : key;
  }
  AssetManager& assets() override { return assets_; }
  fw::EventLoop& loop() override { return world_.loop(); }
  fw::Juggler& juggler() override { return fw::StageJuggler::of(stage_); }
  double stageScaleX() const override { return 1; }
  double stageScaleY() const override { return 1; }
  void log(std::string_view line, fw::LogLevel level) override { fw::Log::write(level, line); }

  NodesModel* nodesModel() override { return world_.nodesModel(); }
  VariablesModel* variablesModel() override { return world_.variablesModel(); }
  SettingsModel* settingsModel() override { return world_.settingsModel(); }
  ChatController* chatController() override { return controller.get(); }
  ChatTypePtr activeChatType() override { return world_.activeChatType(); }
  IHeader* header() override { return nullptr; }
  IPopup* popup() override { return nullptr; }
  BusyCountdown* busyCountdown() override { return world_.busyCountdown(); }
  bool isSoundActive() const override { return true; }
  double headerHeight() const override { return 107; }
  std::shared_ptr<fw::DisplayObject> showStartScreen(std::function<void()> started) override {
    calls.push_back("startScreen");
    started();
    return nullptr;
  }
  void showStoryOverlay(const NodePtr& node, std::function<void()> closed) override {
    calls.push_back("overlay " + node->type);
    closed();
  }
  void rateApp() override { calls.push_back("rate"); }
  void shareApp() override { calls.push_back("share"); }
  fw::EventDispatcher* appEvents() override { return &events; }
  bool reducedMotion() const override { return reduced; }
  double textScale() const override { return textSize; }

  std::shared_ptr<ChatController> controller;
  std::vector<std::string> calls;
  fw::EventDispatcher events;  // the app's events
  bool reduced = false;        // the player's "less motion" option
  double textSize = 1;         // the player's text size

 private:
  play::StoryWorld& world_;
  fw::Stage& stage_;
  AssetManager& assets_;
};

class ChatFixture : public ::testing::Test {
 protected:
  explicit ChatFixture(const std::string& language = "en") {
    // Day labels and times are local: the tests read them in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    std::filesystem::copy_file(VEDRA_CHAT_STORY, dir.file("TorviaDB.db"));
    play::StoryWorld::Options options;
    options.workingFile = dir.file("TorviaDB.db");
    options.key = DEFAULT_DB_PASS;
    options.settings = {{"language", language}, {"sound", 1}};
    world = std::make_unique<play::StoryWorld>(clock, options);
    EXPECT_TRUE(world->load());
    fw::DisplayOptions headless;
    headless.headless = true;
    display = std::make_unique<fw::Display>(world->loop(), headless);
    // Fewer frames per second of story time: the software renderer is the slow part here, and
    // the animations land on their targets at any frame rate.
    world->loop().setFrameInterval(48);
    assets = std::make_unique<AssetManager>(world->loop(), nullptr, nullptr);
    assets->setInstallDir(std::string(VEDRA_TEST_ASSETS_DIR) + "/..");
    assets->enqueue(std::vector<std::string>{
        "assets/fonts/bitmap/", "assets/graphics/content/main/main/",
        "assets/graphics/content/main/vedra/", "assets/graphics/content/chat_types/chat_night/",
        "assets/graphics/content/pictures/pic_rain_street.jpg", "assets/animations/loading/",
        "assets/sounds/"});
    bool loaded = false;
    assets->loadQueue([&](double v) { loaded = v == 1; });
    // The loader's last steps are 1 ms apart on the loop's clock, which stands unless moved.
    for (int step = 0; step < 2000 && !loaded; ++step) {
      world->loop().runUntil([&] { return loaded; }, 5);
      world->loop().advance(1);
    }
    EXPECT_TRUE(loaded);
    host = std::make_unique<TestChatHost>(*world, display->stage(), *assets);
    fw::FontLibrary::instance().setFallbackFiles(fw::FontLibrary::systemFallbackFiles());
    // Keys reach the chat before the focus, as App routes them when nothing lies above it.
    display->stage().setKeyFilter(
        [this](fw::KeyEvent& event) { return chat && chat->handleKey(event); });
  }

  ~ChatFixture() override {
    if (chat) chat->removeFromParent();
    chat.reset();
    // The database thread wakes the loop through the display's event source: it must be done
    // before the display goes.
    world->settle();
    host.reset();
    display.reset();
    assets.reset();
    world.reset();
  }

  fw::Stage& stage() { return display->stage(); }

  // A new game's chat: a new controller and a new view on the stage (an earlier one leaves).
  void startChat() {
    if (chat) chat->removeFromParent();
    if (host->controller) host->controller->disposeChat();
    host->controller = std::make_shared<ChatController>(*world, *world);
    chat = stage().addChild(std::make_shared<Chat>(*host));
    world->settle();
  }

  // The clock moves on in frame-sized steps, so animations, timers and the database interleave
  // as they do on a device.
  void play(int64_t ms) {
    for (int64_t done = 0; done < ms; done += 50) world->advance(std::min<int64_t>(50, ms - done));
  }
  // Plays until pred holds; false after limitMs.
  bool playUntil(const std::function<bool()>& pred, int64_t limitMs = 60000) {
    for (int64_t done = 0; done < limitMs; done += 50) {
      if (pred()) return true;
      world->advance(50);
    }
    return pred();
  }

  std::vector<std::shared_ptr<ChatListEntry>> entries() const {
    return chat && chat->chatList() ? chat->chatList()->entries()
                                    : std::vector<std::shared_ptr<ChatListEntry>>{};
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& entry : entries()) out.push_back(entry->type());
    return out;
  }
  template <typename T>
  std::vector<std::shared_ptr<T>> entriesOf() const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& entry : entries()) {
      if (auto typed = std::dynamic_pointer_cast<T>(entry)) out.push_back(typed);
    }
    return out;
  }

  void press(fw::Key key) {
    fw::KeyEvent event;
    event.key = key;
    stage().handleKey(event);
  }

  // A finger's tap on the middle of an object.
  void tap(const fw::DisplayObject& object) {
    fw::Rect r = object.getBounds(nullptr);
    fw::Point centre{r.x + r.width / 2, r.y + r.height / 2};
    stage().handleTouch(1, fw::TouchPhase::Began, centre);
    stage().handleTouch(1, fw::TouchPhase::Ended, centre);
  }

  // The current frame as RGB pixels read back from its PNG.
  struct Frame {
    std::shared_ptr<SDL_Surface> surface;
    uint32_t rgb(int x, int y) const {
      const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
      const uint8_t* p = row + x * 4;  // RGBA32: bytes R, G, B, A
      return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  };
  Frame screenshot(const std::string& path) {
    EXPECT_TRUE(display->screenshot(path));
    SDL_Surface* loaded = IMG_Load(path.c_str());
    EXPECT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgba =
        loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    return Frame{std::shared_ptr<SDL_Surface>(rgba, SDL_FreeSurface)};
  }

  NodePtr firstCurrent() const {
    const NodeList& current = world->nodes()->currentNodes();
    return current.empty() ? nullptr : current.front();
  }

  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>(1'700'000'000'000, 0);
  testdb::TempDir dir;
  std::unique_ptr<play::StoryWorld> world;
  std::unique_ptr<fw::Display> display;
  std::unique_ptr<AssetManager> assets;
  std::unique_ptr<TestChatHost> host;
  std::shared_ptr<Chat> chat;
};

}  // namespace vedra::chattest
