#include "App.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Config.h"
#include "DBPatcher.h"
#include "control/Autoplay.h"
#include "control/ChatController.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/audio/Sound.h"
#include "framework/audio/SoundChannel.h"
#include "framework/controls/StageJuggler.h"
#include "framework/core/Files.h"
#include "framework/display/GlyphAtlas.h"
#include "framework/display/Image.h"
#include "framework/display/Renderer.h"
#include "framework/display/Stage.h"
#include "framework/services/UrlOpener.h"
#include "model/AchievementsModel.h"
#include "model/AdsModel.h"
#include "model/ChatTypesModel.h"
#include "model/LanguageModel.h"
#include "model/LogsModel.h"
#include "model/NodesModel.h"
#include "model/NotificationsModel.h"
#include "model/PlayerOptionsModel.h"
#include "model/RewardsModel.h"
#include "model/SettingsModel.h"
#include "model/VariablesModel.h"
#include "services/ChatSounds.h"
#include "services/PushService.h"
#include "services/UpdateUtil.h"
#include "utils/ApplicationUtil.h"
#include "utils/AssetManager.h"
#include "utils/BgMusic.h"
#include "utils/FbUtil.h"
#include "utils/FirebaseUtil.h"
#include "utils/ReportOutbox.h"
#include "utils/VolumeUtil.h"
#include "utils/ads/AdvertsAds.h"
#include "utils/connection/external/Network.h"
#include "utils/connection/local/DBConnection.h"
#include "utils/countdown/BusyCountdown.h"
#include "view/Chat.h"
#include "view/GameViews.h"
#include "view/Preloader.h"
#include "view/components/CurrencyShop.h"
#include "view/components/Popup.h"
#include "view/components/header/Currency.h"
#include "view/components/header/Header.h"
#include "view/components/header/MainMenu.h"

namespace vedra {
namespace {

App* g_instance = nullptr;

constexpr int MODELS_TO_WAIT_FOR = 10;  // the settings model and the nine models
constexpr int64_t DEVICE_REPORT_DELAY = 3000;
constexpr int64_t NEXT_NODE_CHECK_DELAY = 3500;
constexpr double FADE_DELAY = 1.5;            // s
constexpr double FADE_TIME = 2.0;             // s
constexpr int64_t PRELOADER_DELAY = 150;      // ms of waiting for the first game's pictures
constexpr int64_t FIRST_PICTURE_WAIT = 1000;  // ms the first picture waits for the conversation
constexpr const char* GLYPH_PLAN = "first_glyphs.txt";  // in the private storage

}  // namespace

App* App::getInstance() {
  return g_instance;
}

App::App(fw::EventLoop& loop, fw::Stage& stage, fw::Audio* audio, Options options)
    : loop_(loop),
      stage_(stage),
      audio_(audio),
      options_(std::move(options)),
      services_(options_.services.withDesktopDefaults()),
      config_(Config::getInstance()),
      juggler_(std::make_shared<fw::Juggler>()),
      urlOpener_(options_.urlOpener) {
  g_instance = this;
  setName("App");
  juggler_->setTimeSource([&loop] { return loop.now(); });
  fw::StageJuggler::attach(stage_, juggler_);
  // Guarded, not removed in the destructor: the stage may be the one destroying this app.
  stage_.setKeyFilter([this, alive = lifetime_.token()](fw::KeyEvent& event) {
    return !alive.expired() && routeKey(event);
  });
  loop_.setUncaughtErrorHandler([this](const std::string& m) { uncaughtErrorHandler(m); });

  AssetManager& assets = AssetManager::exists() ? AssetManager::getInstance()
                                                : AssetManager::create(loop_, audio_, nullptr);
  assets.setInstallDir(options_.installDir);
  assets.setStorageDir(options_.storageDir);
  // The glyphs the last start's first picture needed are made while the story's key is derived,
  // each font's as soon as it is in.
  glyphWarmup_ = std::make_unique<fw::GlyphWarmup>(loop_, lifetime_.wrap([this] {
    if (fw::Renderer* renderer = stage_.renderer()) {
      const fw::GlyphPages& pages = fw::GlyphPages::instance();
      for (int i = 0; i < pages.count(); ++i) renderer->prepare(pages.page(i).get());
    }
  }));
  if (!options_.storageDir.empty()) {
    glyphPlan_ = fw::files::readText(fw::files::join(options_.storageDir, GLYPH_PLAN)).value_or("");
    glyphWarmup_->plan(glyphPlan_);
  }
  // The look's pictures get their renderer copies as they come in, not in the first frame.
  assets.setToShowReady(lifetime_.wrap(
      [this](const std::shared_ptr<fw::Texture>& texture) { stage_.prepare(texture); }));
  assets.setFontAdded(
      lifetime_.wrap([this](const std::string& name) { glyphWarmup_->fontArrived(name); }));
  // First, so that the workers read while the rest is made (the HTTP library is opened then).
  loadAhead();
  network_ = std::make_unique<Network>(loop_, *this, config_);
  assets.setHttpClient(&network_->http());
  createDeviceServices();
  useDatabase();
}

void App::saveGlyphPlan() {
  if (options_.storageDir.empty()) return;
  std::string plan = fw::GlyphWarmup::describe();
  if (plan == glyphPlan_) return;
  std::string error;
  // Only a head start for the next start: a full disk or a read-only folder costs nothing else.
  if (!fw::files::writeAtomic(fw::files::join(options_.storageDir, GLYPH_PLAN), plan, &error)) {
    log("The first picture's glyphs are not kept: " + error, fw::LogLevel::Debug);
    return;
  }
  glyphPlan_ = std::move(plan);
}

// What the first game shows, whatever the database says, loads while the database opens.
void App::loadAhead() {
  AssetManager& am = assets();
  // The fonts alone first: a load hands over its files when all are in, and the fonts' glyphs
  // are made while the key is derived.
  am.enqueue("assets/fonts/bitmap/");
  fontsAhead_ = startLoadAhead();
  am.enqueue("assets/graphics/content/main/trans.png");
  am.enqueue("assets/graphics/content/main/trans2.png");
  am.enqueue("assets/animations/loading/");
  am.enqueue("assets/animations/preloading/");
  firstAssets_ = startLoadAhead();
  am.enqueue("assets/graphics/content/main/main/");
  am.enqueue("assets/graphics/content/pictures/");
  am.enqueue("assets/graphics/content/picture_series/");
  mainAssets_ = startLoadAhead();
}

// The sounds: music and the story's, which the first picture does not need.
void App::loadSounds() {
  if (soundsLoading_) return;
  soundsLoading_ = true;
  assets().enqueue("assets/sounds/");
  assets().loadQueue(lifetime_.wrap([this](double progress) {
    if (progress < 1) return;
    soundsLoaded_ = true;
    for (auto& go : std::exchange(afterSounds_, {})) go();
  }));
}

void App::whenSoundsLoaded(std::function<void()> go) {
  if (!go) return;
  if (soundsLoaded_) {
    go();
    return;
  }
  afterSounds_.push_back(std::move(go));
}

std::shared_ptr<App::LoadAhead> App::startLoadAhead() {
  auto load = std::make_shared<LoadAhead>();
  assets().loadQueue(lifetime_.wrap([load](double progress) {
    load->progress = progress;
    if (!load->onProgress) return;
    auto onProgress = load->onProgress;  // it may start the next step, which may drop the load
    if (progress >= 1) load->onProgress = nullptr;
    onProgress(progress);
  }));
  return load;
}

void App::whenLoaded(const std::shared_ptr<LoadAhead>& load,
                     std::function<void(double)> onProgress) {
  if (load->progress >= 1) {
    onProgress(1);
    return;
  }
  load->onProgress = std::move(onProgress);
  load->onProgress(load->progress);
}

void App::whenLoaded(const std::vector<std::shared_ptr<LoadAhead>>& loads,
                     std::function<void(double)> onProgress) {
  // Weak: the loads hold this report until they end.
  std::vector<std::weak_ptr<LoadAhead>> weak(loads.begin(), loads.end());
  auto report = [weak, onProgress = std::move(onProgress), done = false](double) mutable {
    double sum = 0;
    for (const auto& entry : weak) {
      auto load = entry.lock();
      sum += load ? std::min(load->progress, 1.0) : 1.0;
    }
    const double mean = sum / static_cast<double>(weak.size());
    if (done) return;
    done = mean >= 1;
    onProgress(mean);
  };
  auto shared = std::make_shared<decltype(report)>(std::move(report));
  for (const auto& load : loads) {
    if (load->progress < 1) load->onProgress = [shared](double p) { (*shared)(p); };
  }
  (*shared)(0);
}

// The status bar and the volume are there from the first moment; each catches its own failure.
void App::createDeviceServices() {
  applicationUtil_ = std::make_unique<ApplicationUtil>(*services_.application, config_.isDesktop());
  VolumeUtil::Host sounds;
  sounds.musicWanted = [this] {
    return appActive_ && settingsModel_ && settingsModel_->getSettingInt("music") == 1;
  };
  sounds.pauseSounds = [this] {
    if (bgMusic_) bgMusic_->pauseMusic();
    if (chatSounds_) chatSounds_->pauseChatSounds();
  };
  sounds.startSounds = [this] {
    if (bgMusic_) bgMusic_->startMusic();
    if (chatSounds_ && chatController_) chatSounds_->startChatSounds();
  };
  volumeUtil_ = std::make_unique<VolumeUtil>(*services_.volume, config_.os() == "ios", sounds);
}

App::~App() {
  loop_.setUncaughtErrorHandler(nullptr);
  loop_.holdFrames(false);
  stopMusic();
  juggler_->removeTweens(this);
  for (auto id : gameTimers_) loop_.cancel(id);
  gameLifetime_.reset();
  lifetime_.reset();
  if (chatController_) chatController_->disposeChat();
  removeChildren();
  views_.reset();
  updateUtil_.reset();
  reportOutbox_.reset();
  fbUtil_.reset();
  pushService_.reset();
  adverts_.reset();
  chatController_.reset();
  chatSounds_.reset();
  bgMusic_.reset();
  dropModels();
  dbPatcher_.reset();
  volumeUtil_.reset();
  firebaseUtil_.reset();
  applicationUtil_.reset();
  DBConnection::setInstance(nullptr);
  db_.reset();
  network_.reset();
  if (g_instance == this) g_instance = nullptr;
}

// Last made, first dropped; the settings model goes last, as every other model may still write.
void App::dropModels() {
  if (Autoplay* autoplay = Autoplay::active()) autoplay->setLanguage(nullptr);
  playerOptions_.reset();
  adsModel_.reset();
  logsModel_.reset();
  chatTypesModel_.reset();
  rewardsModel_.reset();
  variablesModel_.reset();
  achievementsModel_.reset();
  nodesModel_.reset();
  notificationsModel_.reset();
  langModel_.reset();
  settingsModel_.reset();
}

// --- start-up chain ---------------------------------------------------------------------------

std::shared_ptr<DBConnection> App::openDatabase(fw::EventLoop& loop, const std::string& installDir,
                                                const std::string& storageDir, std::string* error) {
  // Half-written files of a game that was killed or ran out of space are of no use to anyone.
  for (const std::string& file : fw::files::removeStaleTemporaries(storageDir)) {
    fw::Log::info("Removed the unfinished write " + file);
  }
  const Config& config = Config::getInstance();
  std::string workingDir = fw::files::join(storageDir, "assets/db");
  if (!fw::files::makeDirectories(workingDir, error)) return nullptr;
  DBConnection::Options dbOptions;
  dbOptions.shippedFile = fw::files::join(installDir, "assets/db/" + config.DB_PROD);
  dbOptions.workingFile = fw::files::join(workingDir, config.DB_PROD);
  dbOptions.key = config.DB_PASS;
  return std::make_shared<DBConnection>(loop, dbOptions);
}

void App::useDatabase() {
  std::string error;
  db_ = options_.database;
  options_.database.reset();
  if (!db_) db_ = openDatabase(loop_, options_.installDir, options_.storageDir, &error);
  if (!db_) {
    // Posted, so the owner has finished constructing before it hears of the failure.
    loop_.post(lifetime_.wrap([this, error] { fail(error); }));
    return;
  }
  db_->whenOpen(lifetime_.wrap([this](const DBOpenResult& result) {
    if (!result.ok) {
      fail("the story database cannot be opened: " + result.message);
    } else if (result.tables == 0) {
      fail("the story database holds no tables: " + db_->path());
    } else {
      init();
    }
  }));
  DBConnection::setInstance(db_);
}

void App::uncaughtErrorHandler(const std::string& message) {
  log("Error: " + message, fw::LogLevel::Error);
}

void App::fail(const std::string& message) {
  state_ = State::Failed;
  log("Error: " + message, fw::LogLevel::Error);
  if (options_.onFatal) options_.onFatal(message);
}

void App::init() {
  state_ = State::Settings;
  if (!reportOutbox_) reportOutbox_ = std::make_unique<ReportOutbox>(loop_, *db_, network_.get());
  if (!bottomLayer_) {
    bottomLayer_ = std::make_shared<fw::Sprite>();
    middleLayer_ = std::make_shared<fw::Sprite>();
    topLayer_ = std::make_shared<fw::Sprite>();
    bottomLayer_->setName("bottomLayer");
    middleLayer_->setName("middleLayer");
    topLayer_->setName("topLayer");
  }
  addChild(bottomLayer_);
  addChild(middleLayer_);
  addChild(topLayer_);
  startupCounter_ = 0;
  settingsModel_ = std::make_shared<SettingsModel>(*this);
  auto* model = settingsModel_.get();
  model->addEventListener(MainModel::INIT, gameLifetime_.wrap([this, model](fw::Event&) {
    model->removeEventListeners(MainModel::INIT);
    model->removeEventListeners(SettingsModel::LOAD_FAILED);
    onSettingsReady();
  }));
  model->addEventListener(SettingsModel::LOAD_FAILED, gameLifetime_.wrap([this](fw::Event& e) {
    fail("the settings cannot be read: " + e.data.value("message", std::string()));
  }));
}

void App::onSettingsReady() {
  state_ = State::Preloading;
  if (!firebaseUtil_) {
    FirebaseUtil::Keys keys{config_.os(), config_.APP_VERSION, config_.ENV,
                            settingsModel_->getSettingText("app_id")};
    firebaseUtil_ = std::make_unique<FirebaseUtil>(*services_.analytics, keys);
  }
  startupCounter_ = 1;
  auto loaded = gameLifetime_.wrap([this](double progress) {
    if (progress >= 1) onFirstAssetsLoaded();
  });
  if (firstStart_ && firstAssets_) {
    lookAhead();
    whenLoaded({fontsAhead_, firstAssets_}, loaded);
  } else {
    assets().loadQueue(loaded);  // a reload queues nothing here: 1 at once
  }
}

// The look of the stored chat type starts loading with the settings, before the models: a
// glance at the chat types, queued right after the settings row.
void App::lookAhead() {
  db().query("SELECT * FROM chat_types", gameLifetime_.wrap([this](std::optional<DBRows> rows) {
    ChatTypePtr active;
    for (const DBRow& row : rows ? *rows : DBRows{}) {
      ChatTypePtr type = ChatTypesModel::fromRow(row);
      if (type->active == 1) {
        active = type;
        break;
      }
    }
    if (!active) {
      active = std::make_shared<ChatType>();  // as the models will say: the default look
      active->default_type = 1;
    }
    lookAheadSources_ = lookSources(*active);
    assets().enqueueToShow(lookAheadSources_);
    lookAhead_ = startLoadAhead();
  }),
             false);
}

void App::onFirstAssetsLoaded() {
  if (!firstStart_) {
    createModels();
    return;
  }
  // An invisible picture as large as the stage makes the root span the whole screen.
  transImage_ = assets().getTextureAsImage("trans");
  if (!transImage_) transImage_ = std::make_shared<fw::Image>(nullptr);
  transImage_->setSize(stage_.stageWidth(), stage_.stageHeight());
  transImage_->setAlpha(0);
  transImage_->setTouchable(false);
  addChildAt(transImage_, 0);
  DBPatcher::Options patchOptions;
  patchOptions.partner = {config_.url() + "images/zandrok.png",
                          config_.url() + "images/zandrok_banner.png", config_.OTHER_GAME_IOS,
                          config_.OTHER_GAME_ANDROID};
  patchOptions.promo = {config_.url() + "images/helpvedra.png",
                        config_.url() + "images/helpvedra_banner.png", config_.STORE_IOS,
                        config_.STORE_ANDROID};
  // The patcher calls back once patching is over, possibly before its constructor returns; it
  // is let go on the next turn, never from inside its own callback.
  dbPatcher_ = std::make_unique<DBPatcher>(*this, patchOptions, gameLifetime_.wrap([this] {
    loop_.post(lifetime_.wrap([this] { dbPatcher_.reset(); }));
    createModels();
  }));
}

template <typename M>
void App::createModel(std::shared_ptr<M>& slot, const char* name) {
  // Each model is made on its own: one that fails leaves the others standing, and the chain
  // then rests at this step (logged) instead of running on half-made models.
  try {
    slot = std::make_shared<M>(*this);
    M* model = slot.get();
    auto id = model->addEventListener(MainModel::INIT,
                                      gameLifetime_.wrap([this](fw::Event&) { onModelReady(); }));
    startupListeners_.emplace_back(model, id);
  } catch (const std::exception& e) {
    log(fw::str("Error: the ", name, " cannot be created: ", e.what()), fw::LogLevel::Error);
  }
}

void App::createModels() {
  state_ = State::Models;
  settingsModel_->checkLanguage(config_.os(), config_.device_lang());
  startupListeners_.clear();
  // Not one of the models the chain waits for: queued first, its options have arrived before
  // the last model reports ready.
  try {
    playerOptions_ = std::make_shared<PlayerOptionsModel>(*this);
  } catch (const std::exception& e) {
    log(fw::str("Error: the PlayerOptionsModel cannot be created: ", e.what()),
        fw::LogLevel::Error);
  }
  createModel(langModel_, "LanguageModel");
  try {
    notificationsModel_ = std::make_shared<NotificationsModel>(*this, *services_.notifications);
    auto id = notificationsModel_->addEventListener(
        MainModel::INIT, gameLifetime_.wrap([this](fw::Event&) { onModelReady(); }));
    startupListeners_.emplace_back(notificationsModel_.get(), id);
  } catch (const std::exception& e) {
    log(fw::str("Error: the NotificationsModel cannot be created: ", e.what()),
        fw::LogLevel::Error);
  }
  createModel(nodesModel_, "NodesModel");
  createModel(achievementsModel_, "AchievementsModel");
  createModel(variablesModel_, "VariablesModel");
  createModel(rewardsModel_, "RewardsModel");
  createModel(chatTypesModel_, "ChatTypesModel");
  createModel(logsModel_, "LogsModel");
  createModel(adsModel_, "AdsModel");
}

void App::onModelReady() {
  if (++startupCounter_ < MODELS_TO_WAIT_FOR) return;
  for (auto& [model, id] : startupListeners_) model->removeEventListener(MainModel::INIT, id);
  startupListeners_.clear();
  loadMainAssets();
}

void App::loadMainAssets() {
  state_ = State::Loading;
  activeChatType_ = chatTypesModel_->getActiveType();
  if (!activeChatType_) {
    log("Error: no chat type is active; the default look is used", fw::LogLevel::Error);
    activeChatType_ = std::make_shared<ChatType>();
    activeChatType_->default_type = 1;
  }
  if (!firstStart_ || !mainAssets_) {
    showPreloader();  // a reload loads the look of its chat type anew
    loadLook(0, true);
    return;
  }
  // The install directory's folders and the look came in while the database opened and the
  // models loaded; the preloader covers only a wait the player would notice (a slow disk).
  gameTimers_.push_back(loop_.setTimeout(PRELOADER_DELAY, gameLifetime_.wrap([this] {
    if (state_ == State::Loading) showPreloader();
  })));
  std::vector<std::shared_ptr<LoadAhead>> ahead{mainAssets_};
  // A patch of the first start may have changed the look since it was started.
  const bool lookCame = lookAhead_ && lookSources(*activeChatType_) == lookAheadSources_;
  if (lookCame) ahead.push_back(lookAhead_);
  whenLoaded(ahead, gameLifetime_.wrap([this, lookCame](double progress) {
    if (progress < 1) {
      if (preloader_) preloader_->setProgress(progress / 2);
    } else {
      loadLook(0.5, !lookCame);
    }
  }));
}

void App::showPreloader() {
  if (preloader_) return;
  preloader_ = std::make_shared<Preloader>(*this);
  addOverlay(preloader_);
}

// The folders of a chat type's look with the stored background.
std::vector<std::string> App::lookSources(const ChatType& type) const {
  std::vector<std::string> sources;
  if (type.isDefault()) {
    sources.push_back("assets/graphics/content/main/vedra/");
    std::string bg = settingsModel_->getSettingText("current_bg");
    if (bg.empty() || bg == "default") {
      sources.push_back("assets/graphics/content/bgs/default/");
    } else {
      // Still backgrounds ship as JPEG; a PNG of the name is taken when there is one.
      std::string base = "assets/graphics/content/bgs/" + bg;
      bool png = fw::files::exists(fw::files::join(options_.installDir, base + ".png"));
      sources.push_back(base + (png ? ".png" : ".jpg"));
    }
  } else {
    sources.push_back("assets/graphics/content/main/alternative/");
    sources.push_back("assets/graphics/content/bgs/background/");
  }
  if (!type.atlas.empty())
    sources.push_back("assets/graphics/content/chat_types/" + type.atlas + "/");
  return sources;
}

// The look (unless it came ahead) and the files content updates brought, which replace shipped
// ones of the same name and so load last; from: the preloader's share so far.
void App::loadLook(double from, bool withLook) {
  AssetManager& am = assets();
  if (withLook) am.enqueueToShow(lookSources(*activeChatType_));
  am.enqueueStorage("assets/files/");
  am.loadQueue(gameLifetime_.wrap([this, from](double progress) {
    if (preloader_) preloader_->setProgress(from + (1 - from) * progress);
    if (progress >= 1) startApp();
  }));
}

void App::startApp() {
  if (preloader_) {
    removeOverlay(preloader_);
    preloader_.reset();
  }
  // The next picture drawn is the chat with its conversation: until then the screen keeps
  // what it showed (a frame of the chat without it costs as much as the one after, and would
  // come first).
  loop_.holdFrames(true);
  // A chat that cannot show its conversation does not keep the screen or the sounds waiting.
  gameTimers_.push_back(loop_.setTimeout(FIRST_PICTURE_WAIT, gameLifetime_.wrap([this] {
    loop_.holdFrames(false);
    loadSounds();
  })));
  if (!adverts_ && !config_.isDesktop()) {
    AdvertsAds::Options ads;
    ads.os = config_.os();
    ads.appId = config_.admobAppId();
    ads.publisherId = config_.ADMOB_PUBLISHER_ID;
    ads.adIsReady = [this] { adIsReady(); };
    ads.consentFormClosed = [this] { applicationUtil_->setStatusBar(); };
    adverts_ = std::make_unique<AdvertsAds>(loop_, *services_.ads, ads);
  }
  reloading_ = false;
  if (Autoplay* autoplay = Autoplay::active()) autoplay->setLanguage(langModel_.get());
  views_ = std::make_unique<GameViews>(*this, *bottomLayer_, *middleLayer_, *topLayer_);
  views_->buildDefaultViewAndHeader();
  setLocalTime();
  if (!bgMusic_) {
    bgMusic_ = std::make_unique<BgMusic>(*this);
    whenSoundsLoaded(gameLifetime_.wrap([this] { bgMusic_->startMusic(); }));
  } else if (bgMusic_->getCurrentFile() != musicTrackOrDefault()) {
    bgMusic_->stopMusic();
    bgMusic_->startMusic();
  }
  if (!chatSounds_) {
    chatSounds_ = std::make_unique<ChatSounds>(*this, bgMusic_.get());
  } else {
    chatSounds_->startChatSounds();
  }
  chatController_ = std::make_shared<ChatController>(*this, *this);
  views_->buildPopup();
  gotoView("chat");
  if (alpha() < 1) fadeIn();
  if (appActive_) volumeUtil_->setupEvents();
  UpdateUtil::Options updates;
  updates.apiBase = config_.url();
  updates.channel = config_.ENV;  // DB_ENV names the database's channel, not the server's
  updates.storageDir = options_.storageDir;
  updates.publicKey = config_.UPDATE_PUBLIC_KEY;
  updates.reload = lifetime_.wrap([this] { reload(); });
  updates.storyResumed = gameLifetime_.wrap([this] { hideEndScreen(); });
  updateUtil_ = std::make_unique<UpdateUtil>(*this, network_->http(), &assets(), updates);
  if (!pushService_) {
    pushService_ =
        std::make_unique<PushService>(*this, *services_.push, config_.GCM_SENDER_ID, [this] {
          if (notificationsModel_) notificationsModel_->checkAuth();
        });
  }
  if (!fbUtil_ && !config_.isDesktop()) {
    fbUtil_ = std::make_unique<FbUtil>(*services_.share, [this](bool ok) { fbShareFinished(ok); });
  }
  state_ = State::Running;
  gameTimers_.push_back(loop_.setTimeout(DEVICE_REPORT_DELAY, gameLifetime_.wrap([this] {
    if (settingsModel_) settingsModel_->deviceSaveStart();
  })));
  gameTimers_.push_back(loop_.setTimeout(NEXT_NODE_CHECK_DELAY, gameLifetime_.wrap([this] {
    whenSoundsLoaded(gameLifetime_.wrap([this] { checkForNextNode(); }));  // a slow disk
  })));
  firstStart_ = false;
  if (options_.onReady) options_.onReady();
}

// --- the running game ------------------------------------------------------------------------

void App::checkForNextNode() {
  if (!nodesModel_ || !chatController_) return;
  // A step on its way, or an answer whose step follows, is no stall.
  if (!nodesModel_->isResting() || nodesModel_->getCurrentNodeCached()) return;
  auto latest = nodesModel_->getLatestNodeCached();
  if (!latest) return;
  // Only the node's children are fetched; the node itself stays as it is.
  nodesModel_->getNextNode(latest, gameLifetime_.wrap([this](const NodeList& current) {
    if (chatController_) chatController_->loadCurrentMessage(current);
  }),
                           /*fetchOnly=*/true);
}

void App::reload() {
  loop_.holdFrames(false);
  volumeUtil_->removeEvents();
  reloading_ = true;
  juggler_->removeTweens(this);
  for (auto id : gameTimers_) loop_.cancel(id);
  gameTimers_.clear();
  removeChild(bottomLayer_);
  removeChild(middleLayer_);
  removeChild(topLayer_);
  if (chatController_) chatController_->disposeChat();
  // The old game's pipeline stops here, timer and requests with it, so only one ever checks.
  updateUtil_.reset();
  // Every late callback of the old game (database answers, timers, tweens) is cut off here.
  gameLifetime_.reset();
  startupListeners_.clear();
  if (chatSounds_) chatSounds_->pauseChatSounds();
  if (preloader_) {
    removeOverlay(preloader_);
    preloader_.reset();
  }
  chatController_.reset();
  if (views_) views_->dropGameViews();
  for (auto* layer : {bottomLayer_.get(), middleLayer_.get(), topLayer_.get()}) {
    layer->removeChildren();
  }
  dropModels();
  AssetManager& am = assets();
  am.removeTextureAtlas("vedra");
  am.removeTexture("vedra");
  am.removeTextureAtlas("alternative");
  am.removeTexture("alternative");
  am.removeTexture("header_avatar");
  init();
}

void App::reloadSoon() {
  loop_.post(lifetime_.wrap([this] {
    if (!reloading_) reload();
  }));
}

void App::activateChatType() {
  auto finish = [this] {
    if (views_) views_->setBgBrightness(0);
    fadeOutPending_ = fadeInPending_ = false;
    fadeOutDone_ = nullptr;
    if (chatTypesModel_) {
      for (const ChatTypePtr& type : chatTypesModel_->chatTypes()) {
        if (!type || type->atlas.empty()) continue;
        assets().removeTexture(type->atlas);
        assets().removeTextureAtlas(type->atlas);
      }
    }
    if (chatController_) chatController_->stopGame();
    // Posted: the reload drops the controller whose call may have brought us here.
    loop_.post(lifetime_.wrap([this] { reload(); }));
  };
  bool headerHidden = views_ && views_->headerAlpha() <= 0;
  if (headerHidden) {
    setAlpha(0);
    finish();
  } else {
    fadeOut(FADE_DELAY, finish);
  }
}

void App::fadeOut(double delaySec, std::function<void()> then) {
  fadeOutPending_ = true;
  fadeInPending_ = false;
  fadeOutDone_ = then;
  juggler_->removeTweens(this);
  juggler_->add(fw::Tween(this, FADE_TIME)
                    .setDelay(delaySec)
                    .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0.0f)
                    .setGuard(lifetime_)
                    .onComplete([this] {
                      fadeOutPending_ = false;
                      auto done = std::move(fadeOutDone_);
                      fadeOutDone_ = nullptr;
                      if (done) done();
                    }));
}

void App::fadeIn() {
  fadeInPending_ = true;
  juggler_->removeTweens(this);
  juggler_->add(fw::Tween(this, FADE_TIME)
                    .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1.0f)
                    .setGuard(lifetime_)
                    .onComplete([this] { fadeInPending_ = false; }));
}

void App::setLocalTime() {
  if (!settingsModel_) return;
  int64_t previous = settingsModel_->getSettingInt("localtime");
  int64_t now = loop_.clock().epochMs();
  settingsModel_->setSetting("localtime", now);
  if (previous > -1 && previous > now) log("timestamp is bigger than local time!!");
}

bool App::isSoundActive() const {
  return appActive_ && settingsModel_ && settingsModel_->getSettingInt("sound") == 1 &&
         !volumeUtil_->isMuted();
}

bool App::isMusicActive() const {
  return appActive_ && settingsModel_ && settingsModel_->getSettingInt("music") == 1 &&
         !volumeUtil_->isMuted();
}

int App::statusBarHeight() const {
  return applicationUtil_->statusBarHeight();
}

void App::onBackground() {
  if (!appActive_) return;
  appActive_ = false;
  stage_.cancelTouches();
  services_.notifications->setAppInForeground(false);
  volumeUtil_->removeEvents();
  if (bgMusic_) bgMusic_->pauseMusic();
  if (chatSounds_ && chatController_) chatSounds_->pauseChatSounds();
}

void App::onForeground() {
  if (appActive_) return;
  appActive_ = true;
  loop_.resetFrameDelta();
  bool neverReported = latestAppStart < 0;
  bool clockBeforeReport =
      latestAppStart >= 0 && Config::getNumberOfDay(latestAppStart, loop_.clock().epochMs()) > 0;
  if (settingsModel_ && state_ == State::Running && (neverReported || clockBeforeReport)) {
    settingsModel_->deviceSaveStart();
  }
  services_.notifications->setAppInForeground(true);
  volumeUtil_->setupEvents();
  if (bgMusic_) bgMusic_->startMusic();
  if (chatSounds_ && chatController_) chatSounds_->startChatSounds();
  setLocalTime();
  if (chatController_ && views_ && views_->hasChat()) {
    chatController_->checkCurrentDelay();
    views_->scrollChatToBottom();
  }
  if (fadeOutPending_) {
    fadeOut(FADE_DELAY, fadeOutDone_);
  } else if (fadeInPending_) {
    fadeIn();
  }
}

bool App::finishWrites(int realTimeoutMs) {
  if (chatController_) chatController_->disposeChat();
  if (!db_ || !db_->isOpen()) return true;
  const bool done = loop_.runUntil([this] { return db_->idle(); }, realTimeoutMs);
  if (!done) {
    log(fw::str("Error: ", db_->waiting() + (db_->busy() ? 1 : 0),
                " database writes were still waiting when the game closed"),
        fw::LogLevel::Error);
  }
  return done;
}

void App::startMusic() {
  if (bgMusic_) bgMusic_->startMusic();
}

void App::stopMusic() {
  if (bgMusic_) bgMusic_->stopMusic();
}

std::string App::musicTrack() {
  return settingsModel_ ? settingsModel_->getSettingText("bgsound") : "";
}

std::string App::musicTrackOrDefault() {
  std::string name = musicTrack();
  return name.empty() ? BgMusic::DEFAULT_TRACK : name;
}

void App::startChatSounds() {
  if (chatSounds_) chatSounds_->startChatSounds();
}

void App::pauseChatSounds() {
  if (chatSounds_) chatSounds_->pauseChatSounds();
}

// --- views -----------------------------------------------------------------------------------

void App::addOverlay(const std::shared_ptr<fw::DisplayObject>& view) {
  if (view && middleLayer_) middleLayer_->addChild(view);
}

void App::removeOverlay(const std::shared_ptr<fw::DisplayObject>& view) {
  if (view && middleLayer_) middleLayer_->removeChild(view);
}

void App::gotoView(const std::string& name) {
  if (name != "chat" || !views_) return;
  views_->showChat();
  if (chatController_) chatController_->setChat(views_->chatView());
}

void App::showPopup(const std::string& text, const std::string& title, const std::string& mode,
                    std::function<void(bool)> callback) {
  if (views_) views_->showPopup(text, title, mode, std::move(callback));
}

void App::showPopup(const std::string& text, const std::string& title) {
  showPopup(text, title, "info", nullptr);
}

// --- push, sharing, links --------------------------------------------------------------------

void App::askPushPermissions() {
  showPopup(transl("push_popup_content"), transl("push_popup_title"), "choice",
            lifetime_.wrap([this](bool yes) { savePushPermission(yes); }));
}

void App::savePushPermission(bool result) {
  if (!settingsModel_) return;
  settingsModel_->setSetting("push_auth", result ? "authorized" : "denied");
  // Off means off for what was scheduled before too: the desktop would show it when due.
  if (!result && notificationsModel_) notificationsModel_->cancelNotifications();
  if (result && pushService_) pushService_->checkAuth();
  if (result && nodesModel_ && config_.os() != "ios") nodesModel_->resetCurrentNotification();
}

bool App::grantReward(const char* rewardedKey, const char* rewardKey, const char* eventKind) {
  if (!settingsModel_) return false;
  int64_t reward = settingsModel_->getSettingInt(rewardKey);
  if (settingsModel_->getSettingInt(rewardedKey) != 0 || reward <= 0) return false;
  settingsModel_->setSetting(rewardedKey, 1);
  settingsModel_->setSetting("premium_currency",
                             settingsModel_->getSettingInt("premium_currency") + reward);
  settingsModel_->saveEvent({{"kind", eventKind}, {"amount", reward}});
  return true;
}

// The balance on display in the header and the Skipcoins overlay, after a reward.
void App::reloadBalance() {
  if (!views_) return;
  if (Header* header = views_->header()) header->currency->loadCurrency();
  if (CurrencyShop* shop = views_->currencyShop()) shop->loadCurrency();
}

void App::openShare() {
  // The desktop has no share dialog: the web page opens in the browser, and sharing pays
  // nothing, since nobody shared.
  if (config_.isDesktop()) {
    openUrl(getShareLink());
    return;
  }
  if (grantReward("fbshare_rewarded", "reward_fbshare", "fbshare_rewarded")) reloadBalance();
  if (fbUtil_) {
    fbUtil_->shareLink(getShareLink(), transl("fb_title"), transl("fb_desc"));
  } else {
    fbShareFinished(false);  // the views are not built yet: nothing to share from
  }
}

void App::openUrl(const std::string& url) {
  if (url.empty()) return;
  if (!fw::UrlOpener::isWebAddress(url)) {
    log("Error: not a web address, not opened: " + url, fw::LogLevel::Warning);
    return;
  }
  log("open " + url);
  if (urlOpener_) urlOpener_->open(url);
}

std::string App::getShareLink() const {
  bool german = settingsModel_ && settingsModel_->getSettingText("language") == "de";
  return german ? config_.WEB_PAGE_DE : config_.WEB_PAGE_EN;
}

std::string App::getStoreLink(const std::string& store) const {
  return store == "ios" || config_.os() == "ios" ? config_.STORE_IOS : config_.STORE_ANDROID;
}

void App::gotoStore(const std::string& store) {
  // The new balance shows at once, not only at the widget's next refresh, and the player is
  // told what the coins are for when back from the store.
  if (grantReward("storelink_rewarded", "reward_storelink", "storelink_rewarded")) {
    reloadBalance();
    std::string text = transl("storelink_reward_text");
    const size_t slot = text.find("%s");
    if (slot != std::string::npos) {
      text.replace(slot, 2, std::to_string(settingsModel_->getSettingInt("reward_storelink")));
    }
    showPopup(text, transl("storelink_reward_title"));
  }
  openUrl(getStoreLink(store));
}

void App::gotoVedra() {
  openUrl(config_.os() == "ios" ? config_.OTHER_GAME_IOS : config_.OTHER_GAME_ANDROID);
}

void App::fbShareFinished(bool success) {
  dispatchEventWith("fbShareFinished", {{"success", success}});
}

void App::adIsReady() {
  dispatchEventWith("adIsReady");
}

// --- IGameShell ------------------------------------------------------------------------------

IHeader* App::header() {
  return views_ ? views_->header() : nullptr;
}

IPopup* App::popup() {
  return views_ ? views_->popup() : nullptr;
}

IChatSounds* App::chatSounds() {
  return chatSounds_.get();
}

BusyCountdown* App::busyCountdown() {
  MainMenu* menu = views_ ? views_->mainMenu() : nullptr;  // the countdown runs off the screen
  return menu ? &menu->busyCountdown() : nullptr;
}

Header* App::gameHeader() const {
  return views_ ? views_->header() : nullptr;
}

MainMenu* App::mainMenu() const {
  if (views_) views_->placeMainMenu();  // asked for before the chat's first picture was out
  return views_ ? views_->mainMenu() : nullptr;
}

void App::toggleCurrencyShop() {
  if (views_) views_->toggleCurrencyShop();
}

void App::showCurrencyShop() {
  if (views_) views_->showCurrencyShop();
}

void App::removeCurrencyShop() {
  if (views_) views_->removeCurrencyShop();
}

void App::checkCurrencyShow() {
  if (Header* header = gameHeader()) header->checkCurrencyShow();
}

bool App::routeKey(fw::KeyEvent& event) {
  return state_ == State::Running && views_ && views_->routeKey(event);
}

void App::showGameOverScreen(const NodePtr& node) {
  if (views_ && node) views_->showGameOverScreen(node);
}

void App::showStoryEnd(bool fade, bool lost) {
  if (views_) views_->showEndScreen(fade, lost);
}

void App::showEndScreen(bool fade) {
  if (views_) views_->showEndScreen(fade);
}

void App::hideEndScreen() {
  // A content update carried the story on past its end.
  if (views_) views_->hideEndScreen();
}

void App::chatShown() {
  loop_.holdFrames(false);  // the first picture of the game, held back until the chat had it
  if (options_.onChatShown) options_.onChatShown();
  // What the first picture did not need comes after it.
  stage_.afterNextFrame(gameLifetime_.wrap([this] {
    if (views_) views_->placeMainMenu();
    loadSounds();
    // With the menu's own glyphs, made once it has been drawn.
    stage_.afterNextFrame(gameLifetime_.wrap([this] { saveGlyphPlan(); }));
  }));
}

void App::fetchUpdateFile() {
  if (updateUtil_) updateUtil_->fetchUpdateFile();
}

void App::showFadeText(const NodePtr& node, std::function<void()> faded) {
  if (views_ && node) {
    views_->showFadeText(node, std::move(faded));
  } else if (faded) {
    loop_.post(gameLifetime_.wrap([faded] { faded(); }));  // nothing to show it on
  }
}

IPlayObserver* App::playObserver() {
  return Autoplay::active();
}

void App::letFadeTextGo() {
  if (views_) views_->letFadeTextGo();
}

void App::showFullscreenPicture(const nlohmann::json& picture, double centreX, double centreY,
                                double width, double height) {
  if (views_) views_->showFullscreenPicture(picture, centreX, centreY, width, height);
}

// --- StoryHost -------------------------------------------------------------------------------

void App::saveEvent(const nlohmann::json& event) {
  if (settingsModel_) settingsModel_->saveEvent(event);
}

int64_t App::soundLengthMs(const std::string& name) {
  auto sound = assets().getSound(name);
  return sound ? sound->lengthMs() : -1;
}

bool App::quietHours() {
  return !playerOptions_ || playerOptions_->quietHours();
}

bool App::reducedMotion() const {
  return playerOptions_ && playerOptions_->get(PlayerOptionsModel::REDUCED_MOTION) != 0;
}

double App::textScale() const {
  return playerOptions_ ? playerOptions_->textScale() : 1.0;
}

uint32_t App::lookColor(const std::string& key, uint32_t fallback) {
  return activeChatType_ ? activeChatType_->color(key, fallback) : fallback;
}

double App::waitingMultiplier() {
  return config_.WAITING_MULTIPLIER;
}

// --- hosts -----------------------------------------------------------------------------------

DBConnection& App::db() {
  return *db_;
}

std::string App::insertInputVariables(const std::string& text) {
  return variablesModel_ ? variablesModel_->insertVars(text) : text;
}

std::string App::transl(const std::string& key) {
  return langModel_ ? langModel_->getLang(key) : key;
}

nlohmann::json App::getSetting(const std::string& key) {
  return settingsModel_ ? settingsModel_->getSetting(key) : nlohmann::json();
}

AssetManager& App::assets() {
  return AssetManager::getInstance();
}

fw::Juggler& App::juggler() {
  return *juggler_;
}

}  // namespace vedra
