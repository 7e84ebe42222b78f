#pragma once
// The application controller and the root of the display tree. It runs the start-up chain
// (database, settings, first assets, patches, models, main assets, views), owns what the chain
// makes, reloads the game in place, follows the app into the background and back, and offers
// the shared entry points: overlays, popups, push permission, share and store links with their
// one-time rewards. Exactly one exists while the game runs; UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/IGameShell.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "framework/display/GlyphWarmup.h"
#include "framework/display/Sprite.h"
#include "framework/services/PlatformServices.h"
#include "model/ChatType.h"
#include "model/StoryHost.h"
#include "utils/SoundHost.h"
#include "utils/connection/external/NetworkHost.h"
#include "view/ViewHost.h"

namespace fw {
class Audio;
class HttpClient;
class Image;
struct KeyEvent;
class Juggler;
class LocalNotificationService;
class SoundChannel;
class Stage;
class UrlOpener;
struct KeyEvent;
}  // namespace fw

namespace vedra {

class AchievementsModel;
class AdsModel;
class AdvertsAds;
class ApplicationUtil;
class FbUtil;
class FirebaseUtil;
class PushService;
class VolumeUtil;
class PlayerOptionsModel;
class AssetManager;
class BgMusic;
class BusyCountdown;
class ChatController;
class ChatSounds;
class ChatTypesModel;
class Config;
class DBConnection;
class DBPatcher;
class LanguageModel;
class LogsModel;
class Network;
class NodesModel;
class ReportOutbox;
class NotificationsModel;
class Preloader;
class RewardsModel;
class SettingsModel;
class UpdateUtil;
class VariablesModel;
class GameViews;
class Header;
class MainMenu;

class App : public fw::Sprite,
            public StoryHost,
            public IGameShell,
            public NetworkHost,
            public ViewHost,
            public SoundHost {
 public:
  // Where the chain stands; see the class comment.
  enum class State { Opening, Settings, Preloading, Models, Loading, Running, Failed };

  struct Options {
    std::string installDir;  // holds assets/db, assets/graphics, ...
    std::string storageDir;  // private storage: the working copy and downloaded files
    bool desktop = true;     // no phone services: the display never stops in the background
    // Called once when the views of the first game exist (and after every reload).
    std::function<void()> onReady;
    // Called when the chat shows the conversation so far (or a new game's start screen): what
    // the player waits for at start.
    std::function<void()> onChatShown;
    // Called when the game cannot start at all (the database cannot be opened).
    std::function<void(const std::string&)> onFatal;
    // Opens links and store pages; without one they are only logged (tests, headless runs).
    std::shared_ptr<fw::UrlOpener> urlOpener;
    // The device's services; a missing one is the desktop's (no such service).
    fw::PlatformServices services;
    // The story database, already opening (openDatabase() before the window came up: the key
    // takes longest of the whole start); none: the app opens it itself.
    std::shared_ptr<DBConnection> database;
  };

  // Starts opening the game's database in storageDir (copying the shipped one from installDir
  // on a first start). Null, with the reason in error, when its folder cannot be made.
  static std::shared_ptr<DBConnection> openDatabase(fw::EventLoop& loop,
                                                    const std::string& installDir,
                                                    const std::string& storageDir,
                                                    std::string* error);

  static App* getInstance();

  App(fw::EventLoop& loop, fw::Stage& stage, fw::Audio* audio, Options options);
  ~App() override;

  // --- start-up and lifecycle
  // Called when the database is open: begins the chain (again, after reload()).
  void init();
  void reload();
  // The reload after the current event has been handled (a button of the old game pressed it).
  void reloadSoon();
  void checkForNextNode();
  // Starts a content update check (the chat calls it once its list is ready).
  void fetchUpdateFile();
  // The chat shows its history or the start screen (see Options::onChatShown).
  void chatShown();
  // Keeps the glyphs of this start's first picture for the next start.
  void saveGlyphPlan();
  // Runs go once the sounds are loaded (at once when they are); the first game loads them
  // after its first picture.
  void whenSoundsLoaded(std::function<void()> go);
  UpdateUtil* updateUtil() const { return updateUtil_.get(); }
  // An error that nothing caught: logged as "Error: " + message, and the game goes on.
  void uncaughtErrorHandler(const std::string& message);
  void setLocalTime();
  bool isSoundActive() const override;
  bool isMusicActive() const override;
  void onBackground();
  void onForeground();
  // The game is closing: the story stops where it stands (a step under way is still stored) and
  // the loop runs until the database queue is empty, for at most realTimeoutMs. False when
  // writes were still waiting at the end.
  bool finishWrites(int realTimeoutMs);
  // The music switch of the menu and the device's mute: the background music and the story's
  // sounds start (fading in) or go.
  void startMusic();
  void stopMusic();
  // The story's sounds: resumed and paused with the sound switch of the menu.
  void startChatSounds();
  void pauseChatSounds();
  BgMusic* bgMusic() const { return bgMusic_.get(); }
  ChatSounds* chatSoundsKept() const { return chatSounds_.get(); }
  State state() const { return state_; }
  // Private storage: the working copy, downloaded files, the exported progress.
  const std::string& storageDir() const { return options_.storageDir; }
  bool isReloading() const { return reloading_; }
  int startupCounter() const { return startupCounter_; }

  // --- views and overlays
  void addOverlay(const std::shared_ptr<fw::DisplayObject>& view);
  void removeOverlay(const std::shared_ptr<fw::DisplayObject>& view);
  void gotoView(const std::string& name);
  void showPopup(const std::string& text, const std::string& title, const std::string& mode,
                 std::function<void(bool)> callback) override;
  void toggleCurrencyShop();
  void removeCurrencyShop();
  void checkCurrencyShow() override;
  // A key of the player: the popup, the Skipcoins overlay, the menu and the chat, in that order.
  bool routeKey(fw::KeyEvent& event);
  void startLoading() override {}
  void stopLoading() override {}

  // --- push permission, sharing and links
  void savePushPermission(bool result);
  void openShare();
  std::string getShareLink() const;
  std::string getStoreLink(const std::string& store = "") const;
  void gotoStore(const std::string& store = "");
  void gotoVedra();
  void fbShareFinished(bool success);
  void adIsReady();
  // The device services (some exist only on phones, or only from a step of the start on).
  PushService* pushService() const { return pushService_.get(); }
  VolumeUtil* volumeUtil() const { return volumeUtil_.get(); }
  ApplicationUtil* applicationUtil() const { return applicationUtil_.get(); }
  FirebaseUtil* firebaseUtil() const { return firebaseUtil_.get(); }
  FbUtil* fbUtil() const { return fbUtil_.get(); }
  AdvertsAds* adverts() const { return adverts_.get(); }
  // Pixels the header moves down for the system's status bar; 0 on the desktop.
  int statusBarHeight() const;
  // Opens a web address in the browser or store (only http and https addresses).
  void openUrl(const std::string& url);
  void setUrlOpener(std::shared_ptr<fw::UrlOpener> opener) { urlOpener_ = std::move(opener); }

  // --- ModelHost
  fw::EventLoop& loop() override { return loop_; }
  DBConnection& db() override;
  Network* network() override { return network_.get(); }
  ReportOutbox* reportOutbox() override { return reportOutbox_.get(); }
  SettingsModel* settingsModel() override { return settingsModel_.get(); }
  fw::EventDispatcher& appEvents() override { return *this; }
  std::string insertInputVariables(const std::string& text) override;
  // --- NetworkHost
  void showPopup(const std::string& text, const std::string& title) override;
  std::string transl(const std::string& key) override;
  nlohmann::json getSetting(const std::string& key) override;
  // The autoplay, when the game plays itself or writes a transcript; the views and the
  // controller only know it as their observer.
  IPlayObserver* playObserver() override;
  // --- ViewHost
  AssetManager& assets() override;
  fw::Juggler& juggler() override;

  // --- StoryHost: the models of the running game (null between two games of a reload)
  LanguageModel* langModel() override { return langModel_.get(); }
  NodesModel* nodesModel() override { return nodesModel_.get(); }
  ChatTypesModel* chatTypesModel() override { return chatTypesModel_.get(); }
  VariablesModel* variablesModel() override { return variablesModel_.get(); }
  AchievementsModel* achievementsModel() override { return achievementsModel_.get(); }
  NotificationsModel* notificationsModel() override { return notificationsModel_.get(); }
  ChatController* chatController() override { return chatController_.get(); }
  ChatTypePtr activeChatType() override { return activeChatType_; }
  void saveEvent(const nlohmann::json& event) override;
  int64_t soundLengthMs(const std::string& name) override;
  double waitingMultiplier() override;
  void setLatestAppStart(int64_t epochMs) override { latestAppStart = epochMs; }
  void setFirstStart(bool) override {}
  RewardsModel* rewardsModel() const { return rewardsModel_.get(); }
  AdsModel* adsModel() const { return adsModel_.get(); }
  // The player's comfort options; null between two games of a reload.
  PlayerOptionsModel* playerOptions() const { return playerOptions_.get(); }
  bool quietHours() override;
  // The player's "less motion" option; off while no game is loaded.
  bool reducedMotion() const override;
  // The player's text size (1, 1.25 or 1.5); 1 while no game is loaded.
  double textScale() const override;
  uint32_t lookColor(const std::string& key, uint32_t fallback) override;
  GameViews* views() const { return views_.get(); }
  // The views of the running game; null between the games of a reload.
  Header* gameHeader() const;
  MainMenu* mainMenu() const;

  // --- IGameShell
  IHeader* header() override;
  IPopup* popup() override;
  IChatSounds* chatSounds() override;
  BusyCountdown* busyCountdown() override;
  bool isAppActive() override { return appActive_; }
  void askPushPermissions() override;
  void activateChatType() override;
  void showCurrencyShop() override;
  void showGameOverScreen(const NodePtr& node) override;
  void showEndScreen(bool fade) override;
  void showStoryEnd(bool fade, bool lost) override;
  // The story goes on after its end (a content update continued it).
  void hideEndScreen();
  void showFadeText(const NodePtr& node, std::function<void()> faded) override;
  void letFadeTextGo() override;
  void showFullscreenPicture(const nlohmann::json& picture, double centreX, double centreY,
                             double width, double height) override;

  bool appActive() const override { return appActive_; }
  // --- SoundHost
  std::string musicTrack() override;
  // The app's one diagnostic sink (models and views alike); it keeps nothing.
  void log(std::string_view line, fw::LogLevel level = fw::LogLevel::Info) override {
    fw::Log::write(level, line);
  }
  int64_t latestAppStart = -1;  // time of the last device report; -1 until one was made

 private:
  // A load of the first game's assets started before the step of the chain that needs it
  // (they come from the install directory, not from the database).
  struct LoadAhead {
    double progress = 0;
    std::function<void(double)> onProgress;  // the waiting step's, until 1
  };
  void createDeviceServices();
  void useDatabase();
  void loadAhead();
  void loadSounds();
  std::shared_ptr<LoadAhead> startLoadAhead();
  // Passes the load's progress to onProgress from now on, its 1 included (at once when done).
  void whenLoaded(const std::shared_ptr<LoadAhead>& load, std::function<void(double)> onProgress);
  // The same for several loads at once: their mean progress, 1 when all are done.
  void whenLoaded(const std::vector<std::shared_ptr<LoadAhead>>& loads,
                  std::function<void(double)> onProgress);
  void onSettingsReady();
  void onFirstAssetsLoaded();
  void createModels();
  template <typename M>
  void createModel(std::shared_ptr<M>& slot, const char* name);
  void onModelReady();
  void loadMainAssets();
  void showPreloader();
  void lookAhead();
  std::vector<std::string> lookSources(const ChatType& type) const;
  void loadLook(double from, bool withLook);
  void startApp();
  void fadeOut(double delaySec, std::function<void()> then);
  void fadeIn();
  bool grantReward(const char* rewardedKey, const char* rewardKey, const char* eventKind);
  void reloadBalance();
  void fail(const std::string& message);
  void dropModels();
  std::string musicTrackOrDefault();

  fw::EventLoop& loop_;
  fw::Stage& stage_;
  fw::Audio* audio_;
  Options options_;
  fw::PlatformServices services_;  // before everything that uses them
  Config& config_;
  std::shared_ptr<fw::Juggler> juggler_;
  std::shared_ptr<DBConnection> db_;
  std::unique_ptr<Network> network_;
  std::unique_ptr<DBPatcher> dbPatcher_;

  std::shared_ptr<fw::Sprite> bottomLayer_, middleLayer_, topLayer_;
  std::shared_ptr<fw::Image> transImage_;
  std::unique_ptr<BgMusic> bgMusic_;  // with the chat sounds, lives as long as the process
  std::shared_ptr<Preloader> preloader_;
  std::shared_ptr<LoadAhead> fontsAhead_, firstAssets_, mainAssets_;  // the first game's, ahead
  std::shared_ptr<LoadAhead> lookAhead_;  // its chat type's look, from the settings on
  std::vector<std::string> lookAheadSources_;
  bool soundsLoading_ = false, soundsLoaded_ = false;  // after the first game's first picture
  std::vector<std::function<void()>> afterSounds_;
  std::unique_ptr<GameViews> views_;
  std::unique_ptr<fw::GlyphWarmup> glyphWarmup_;  // the last start's first glyphs, made ahead
  std::string glyphPlan_;                         // as read or last written

  std::shared_ptr<SettingsModel> settingsModel_;
  std::shared_ptr<LanguageModel> langModel_;
  std::shared_ptr<NotificationsModel> notificationsModel_;
  std::shared_ptr<NodesModel> nodesModel_;
  std::shared_ptr<AchievementsModel> achievementsModel_;
  std::shared_ptr<VariablesModel> variablesModel_;
  std::shared_ptr<RewardsModel> rewardsModel_;
  std::shared_ptr<ChatTypesModel> chatTypesModel_;
  std::shared_ptr<LogsModel> logsModel_;
  std::shared_ptr<AdsModel> adsModel_;
  std::shared_ptr<PlayerOptionsModel> playerOptions_;
  std::shared_ptr<ChatController> chatController_;
  std::unique_ptr<UpdateUtil> updateUtil_;      // one per game: a reload makes a new one
  std::unique_ptr<ReportOutbox> reportOutbox_;  // made with the open file; outlives reloads
  std::shared_ptr<fw::UrlOpener> urlOpener_;
  std::unique_ptr<ChatSounds> chatSounds_;
  // The device services live as long as the process; reloads keep them.
  std::unique_ptr<ApplicationUtil> applicationUtil_;
  std::unique_ptr<VolumeUtil> volumeUtil_;
  std::unique_ptr<FirebaseUtil> firebaseUtil_;
  std::unique_ptr<AdvertsAds> adverts_;
  std::unique_ptr<PushService> pushService_;
  std::unique_ptr<FbUtil> fbUtil_;
  ChatTypePtr activeChatType_;

  State state_ = State::Opening;
  bool appActive_ = true;
  bool reloading_ = false;
  bool firstStart_ = true;  // false from the first reload on
  int startupCounter_ = 0;
  std::vector<std::pair<EventDispatcher*, ListenerId>> startupListeners_;
  // Whole-screen fades: the pending one is started again when the app comes back.
  std::function<void()> fadeOutDone_;
  bool fadeOutPending_ = false;
  bool fadeInPending_ = false;
  std::vector<fw::EventLoop::TimerId> gameTimers_;  // dropped with the game on reload
  fw::Lifetime gameLifetime_;                       // reset on reload
  fw::Lifetime lifetime_;
};

}  // namespace vedra
