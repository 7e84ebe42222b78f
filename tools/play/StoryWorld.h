#pragma once
// The game without App and without a screen: the real loop on a manual clock, the real
// database file, the real models created in start-up order, the real chat controller, and the
// headless views in place of the drawn ones. The play tool runs stories in it; the engine's
// tests drive it step by step, drop it to simulate a crash and make a new one on the same file
// and clock to see the story resume. UI thread only (the database engine has its own thread).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HeadlessViews.h"
#include "control/ChatController.h"
#include "control/IGameShell.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "framework/services/DesktopNotificationService.h"
#include "framework/services/LocalNotificationService.h"
#include "model/StoryHost.h"
#include "utils/countdown/BusyCountdown.h"

namespace vedra {
class AchievementsModel;
class ChatTypesModel;
class DBConnection;
class LanguageModel;
class NodesModel;
class NotificationsModel;
class RewardsModel;
class SettingsModel;
class VariablesModel;
}  // namespace vedra

namespace vedra::play {

class StoryWorld : public StoryHost, public IGameShell {
 public:
  struct Options {
    std::string workingFile;  // the player's database file, changed in place
    std::string shippedFile;  // copied to workingFile first when that does not exist yet
    std::string key;          // the 16 characters of the database key
    // The device's notification service; null: none (as on the desktop).
    fw::LocalNotificationService* notifications = nullptr;
    // Settings written before the texts are read (e.g. {"language": "en"}).
    nlohmann::json settings = nlohmann::json::object();
    // The device, for the language a first start chooses.
    std::string os = "linux";
    std::string deviceLanguage = "en";
    // The game starts without the start screen (it sets app_init to 1).
    bool skipStartScreen = true;
    int realTimeoutMs = 30000;  // waiting for the database thread
  };

  StoryWorld(std::shared_ptr<fw::ManualClock> clock, Options options);
  ~StoryWorld() override;

  // Opens the file and creates the models in start-up order; false (logged) when the file
  // cannot be opened or a model never reports ready.
  bool load();
  // Builds the controller and the headless views and resumes the story the way the chat view's
  // rebuild does: the history is shown, then the current nodes go to the controller; 3500 ms
  // later the stalled-story check runs.
  void startGame();
  // Runs posted completions and what is due now, the clock standing, until the database queue
  // is idle and nothing is due.
  bool settle();
  // Jumps the clock to the next timer, fires what is due there and settles; false when no timer
  // is set (the story rests). The busy countdown's seconds in between are jumped over, so a
  // wait of a year costs as many steps as one of a second.
  bool advanceToNextTimer();
  // Moves the clock forward by ms, firing every timer on the way in order (settling after each).
  void advance(int64_t ms);
  // The player sets the device clock (the monotonic clock and the timers are not moved).
  void setDeviceClock(int64_t epochMs) { clock_->setEpochMs(epochMs); }
  // Background and foreground; coming back re-checks the running wait.
  void setAppActive(bool active);

  // App's start-up step: when no node is current, the walk goes on from the node reached last.
  void checkForNextNode();
  // The player taps the chapter-29 game-over screen: the chapter starts again at its restart node.
  void restartChapter29();
  // The player closes the regular game-over screen once its close button shows: the story goes
  // on with the node after the game over.
  void closeGameOver();
  // The player's answer to the push question.
  void savePushPermission(bool yes);

  // --- What happened.
  HeadlessViews* views() const { return views_.get(); }
  // Every line the player saw, across reloads.
  const std::vector<HeadlessViews::Line>& transcript() const { return transcript_; }
  ChatController* controller() const { return controller_.get(); }
  BusyCountdown& countdown() { return countdown_; }
  SettingsModel* settings() const { return settings_.get(); }
  NodesModel* nodes() const { return nodes_.get(); }
  RewardsModel* rewards() const { return rewards_.get(); }
  const std::vector<nlohmann::json>& savedEvents() const { return savedEvents_; }
  const std::vector<std::string>& shellCalls() const { return shellCalls_; }
  bool endScreenShown() const { return endScreen_; }
  NodePtr gameOverShown() const { return gameOver_; }
  int reloads() const { return reloads_; }
  // Loaded sounds and their lengths in ms (the dating adds them).
  std::map<std::string, int64_t> soundLengths;
  // Called after every reload's new game has started (the play tool re-attaches its policies).
  std::function<void(HeadlessViews&)> onViewsCreated;

  // --- StoryHost
  fw::EventLoop& loop() override { return *loop_; }
  DBConnection& db() override { return *db_; }
  Network* network() override { return nullptr; }
  SettingsModel* settingsModel() override { return settings_.get(); }
  fw::EventDispatcher& appEvents() override { return events_; }
  std::string insertInputVariables(const std::string& text) override;
  LanguageModel* langModel() override { return lang_.get(); }
  VariablesModel* variablesModel() override { return variables_.get(); }
  ChatTypesModel* chatTypesModel() override { return chatTypes_.get(); }
  AchievementsModel* achievementsModel() override { return achievements_.get(); }
  NotificationsModel* notificationsModel() override { return notifications_.get(); }
  NodesModel* nodesModel() override { return nodes_.get(); }
  ChatController* chatController() override { return controller_.get(); }
  ChatTypePtr activeChatType() override { return activeChatType_; }
  void saveEvent(const nlohmann::json& event) override { savedEvents_.push_back(event); }
  // What the engine told the player in a popup of its own ("title: text").
  void showPopup(const std::string& text, const std::string& title) override {
    popups_.push_back(title + ": " + text);
  }
  const std::vector<std::string>& popups() const { return popups_; }
  int64_t soundLengthMs(const std::string& name) override;

  // --- IGameShell
  IHeader* header() override { return views_.get(); }
  IPopup* popup() override { return views_.get(); }
  IChatSounds* chatSounds() override { return views_.get(); }
  BusyCountdown* busyCountdown() override { return &countdown_; }
  bool isAppActive() override { return appActive_; }
  void askPushPermissions() override;
  void activateChatType() override;
  void showCurrencyShop() override { shellCalls_.push_back("showCurrencyShop"); }
  void showGameOverScreen(const NodePtr& node) override;
  void showEndScreen(bool fade) override;
  void showFadeText(const NodePtr& node, std::function<void()> faded) override;
  void showFullscreenPicture(const nlohmann::json& picture, double centreX, double centreY,
                             double width, double height) override;

 private:
  // Creates the models in start-up order; ready runs when all have announced INIT.
  void createModels(std::function<void(bool ok)> ready);
  void reload();
  bool waitFor(const std::function<bool()>& done);
  void skipCountdownTicks();

  std::shared_ptr<fw::ManualClock> clock_;
  Options options_;
  std::unique_ptr<fw::EventLoop> loop_;
  std::unique_ptr<DBConnection> db_;
  fw::EventDispatcher events_;
  BusyCountdown countdown_;
  fw::DesktopNotificationService desktop_;  // when no service is given

  std::shared_ptr<SettingsModel> settings_;
  std::shared_ptr<LanguageModel> lang_;
  std::shared_ptr<NotificationsModel> notifications_;
  std::shared_ptr<NodesModel> nodes_;
  std::shared_ptr<AchievementsModel> achievements_;
  std::shared_ptr<VariablesModel> variables_;
  std::shared_ptr<RewardsModel> rewards_;
  std::shared_ptr<ChatTypesModel> chatTypes_;
  ChatTypePtr activeChatType_;

  std::shared_ptr<ChatController> controller_;
  std::shared_ptr<HeadlessViews> views_;

  bool appActive_ = true;
  bool endScreen_ = false;
  NodePtr gameOver_;
  int reloads_ = 0;
  std::vector<HeadlessViews::Line> transcript_;
  std::vector<nlohmann::json> savedEvents_;
  std::vector<std::string> popups_;
  std::vector<std::string> shellCalls_;
  fw::Lifetime lifetime_;  // last: the world's own timers check it first
};

}  // namespace vedra::play
