/*
 * Hosts the game without a window: it owns the models, the controller, the headless views and the
 * simulated clock, and also answers the controller's calls to the app around the chat. load() has
 * to succeed before startGame(), which uses the models it made. From then on time moves just as
 * far as the caller advances it, and after each jump the database queue is drained, so that a
 * timer's consequences are in place before the next one fires. Changing the chat type tears down
 * models, controller and views and builds them again, while the transcript carries on.
 */
#include "StoryWorld.h"

#include <algorithm>

#include "model/AchievementsModel.h"
#include "model/ChatTypesModel.h"
#include "model/LanguageModel.h"
#include "model/NodesModel.h"
#include "model/NotificationsModel.h"
#include "model/RewardsModel.h"
#include "model/SettingsModel.h"
#include "model/VariablesModel.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra::play {

StoryWorld::StoryWorld(std::shared_ptr<fw::ManualClock> clock, Options options)
    : clock_(std::move(clock)),
      options_(std::move(options)),
      loop_(std::make_unique<fw::EventLoop>(clock_)),
      countdown_(*loop_) {}

// Views go before the controller, because they hold a plain reference to it.
StoryWorld::~StoryWorld() {
  // Views and controller first: their timers live on the loop and their callbacks in the models.
  views_.reset();
  controller_.reset();
}

// The limit here is in real time, not simulated: it guards against an answer that doesn't come.
bool StoryWorld::waitFor(const std::function<bool()>& done) {
  return loop_->runUntil(done, options_.realTimeoutMs);
}

bool StoryWorld::load() {
  DBConnection::Options db;
  db.shippedFile = options_.shippedFile;
  db.workingFile = options_.workingFile;
  db.key = options_.key;
  // Shared with the callback rather than captured by reference, since the answer may still arrive
  // after the wait has timed out and load() has returned.
  auto opened = std::make_shared<std::optional<DBOpenResult>>();
  db_ = std::make_unique<DBConnection>(*loop_, db,
                                       [opened](const DBOpenResult& result) { *opened = result; });
  if (!waitFor([&] { return opened->has_value(); }) || !(*opened)->ok) {
    log("the story database cannot be opened: " +
            (opened->has_value() ? (*opened)->message : std::string("no answer")),
        fw::LogLevel::Error);
    return false;
  }
  auto ready = std::make_shared<std::optional<bool>>();
  createModels([ready](bool ok) { *ready = ok; });
  if (!waitFor([&] { return ready->has_value(); })) {
    log("the models did not report ready", fw::LogLevel::Error);
    return false;
  }
  return **ready;
}

// Settings load alone first, as the other models depend on them, the language above all. The rest
// are created together once settings report, and ready is called when the last of them has.
void StoryWorld::createModels(std::function<void(bool ok)> ready) {
  settings_ = std::make_shared<SettingsModel>(*this);
  settings_->addEventListener(SettingsModel::LOAD_FAILED, [ready](fw::Event&) { ready(false); });
  settings_->addEventListener(MainModel::INIT, [this, ready](fw::Event&) {
    settings_->removeEventListeners();
    // Written before the texts are read, so they come in the language asked for.
    for (auto it = options_.settings.begin(); it != options_.settings.end(); ++it) {
      settings_->setSetting(it.key(), it.value());
    }
    settings_->checkLanguage(options_.os, options_.deviceLanguage);
    if (options_.skipStartScreen && settings_->getSettingInt("app_init") == 0) {
      settings_->setSetting("app_init", 1);
    }
    auto reported = std::make_shared<int>(0);
    // The listener is added after the model's constructor has run, so this relies on INIT being
    // sent later, from the loop. A model that reported while being constructed would not be
    // counted.
    auto whenReady = [this, reported, ready](MainModel& model) {
      model.addEventListener(MainModel::INIT, [this, reported, ready, &model](fw::Event&) {
        model.removeEventListeners(MainModel::INIT);
        // Must equal the number of whenReady calls below. Too high and ready is not called, so
        // load() times out; too low and the game starts with models still loading.
        if (++*reported < 7) return;
        activeChatType_ = chatTypes_->getActiveType();
        if (!activeChatType_)
          log("no chat type is active; the game cannot start", fw::LogLevel::Error);
        ready(activeChatType_ != nullptr);
      });
    };
    fw::LocalNotificationService& service =
        options_.notifications ? *options_.notifications
                               : static_cast<fw::LocalNotificationService&>(desktop_);
    lang_ = std::make_shared<LanguageModel>(*this);
    whenReady(*lang_);
    notifications_ = std::make_shared<NotificationsModel>(*this, service);
    whenReady(*notifications_);
    nodes_ = std::make_shared<NodesModel>(*this);
    whenReady(*nodes_);
    achievements_ = std::make_shared<AchievementsModel>(*this);
    whenReady(*achievements_);
    variables_ = std::make_shared<VariablesModel>(*this);
    whenReady(*variables_);
    rewards_ = std::make_shared<RewardsModel>(*this);
    whenReady(*rewards_);
    chatTypes_ = std::make_shared<ChatTypesModel>(*this);
    whenReady(*chatTypes_);
  });
}

void StoryWorld::startGame() {
  endScreen_ = false;
  gameOver_ = nullptr;
  controller_ = std::make_shared<ChatController>(*this, *this);
  views_ = std::make_shared<HeadlessViews>(*this, *controller_, transcript_);
  // Runs before the controller gets the views, so the policies are in place before the first
  // decision or input can arrive.
  if (onViewsCreated) onViewsCreated(*views_);
  controller_->setChat(views_);
  views_->setMode("none", {{"node_id", -1}});
  // History first, then the current node, so that old nodes are replayed silently before new ones
  // are written. A failed history read skips the replay but still asks for the current node.
  nodes_->getFinishedNodes(lifetime_.wrap([this](std::optional<NodeList> history) {
    if (history && views_) views_->showHistory(*history);
    if (nodes_ && controller_) nodes_->getCurrentNode(controller_->receiver());
  }));
  loop_->setTimeout(3500, lifetime_.wrap([this] { checkForNextNode(); }));
}

// A second chance for a story at rest with no node current: it asks for the successor of the
// latest node. If a node is current or the model is still working, it keeps out of the way.
void StoryWorld::checkForNextNode() {
  if (!nodes_ || !controller_ || !nodes_->isResting() || nodes_->getCurrentNodeCached()) return;
  if (NodePtr latest = nodes_->getLatestNodeCached()) {
    nodes_->getNextNode(latest, controller_->receiver(), true);
  }
}

bool StoryWorld::settle() {
  for (;;) {
    // Database work takes real time while the simulated clock stands still, so slow reads don't
    // shift any story time.
    bool idle = waitFor([&] { return db_->openResult() && !db_->busy() && db_->waiting() == 0; });
    if (!idle) {
      log("the database queue did not empty", fw::LogLevel::Error);
      return false;
    }
    // 0 means a timer is due now; firing it may queue more database work, hence another round. A
    // later timer, or none, ends the loop.
    if (loop_->msUntilNextTimer() != 0) return true;
    loop_->advance(0);
  }
}

// False means that no timer is left, so nothing will move the story on by itself. The clock has
// not moved in that case.
bool StoryWorld::advanceToNextTimer() {
  skipCountdownTicks();
  const int64_t until = loop_->msUntilNextTimer();
  if (until < 0) return false;
  loop_->advance(until);
  settle();
  return true;
}

void StoryWorld::skipCountdownTicks() {
  const std::shared_ptr<CountdownTimer>& countdown = countdown_.countdown();
  if (!countdown || !countdown->running()) return;
  // Nothing watches the countdown's seconds here: only its last tick before the next event
  // matters (the skip price reads it), and the tick at its end, when nothing else is due.
  int64_t until = loop_->msUntilNextTimerBesides(countdown->tickerId());
  // With nothing else due, the tick is moved to 1 ms past the countdown's end. An end at 10,000
  // seen from 4,000 gives 6,001, so one jump finishes it instead of a tick for each second.
  if (until < 0) until = std::max<int64_t>(0, countdown->endTime - clock_->epochMs()) + 1;
  loop_->skipIntervalAhead(countdown->tickerId(), until);
}

void StoryWorld::advance(int64_t ms) {
  // The target is fixed before any timer fires, and timers set on the way count if they fall
  // within it. Advancing 1000 with a timer at 300 that sets another 400 later stops at 300 and
  // 700, then covers the last 300.
  const int64_t target = loop_->now() + ms;
  for (;;) {
    const int64_t until = loop_->msUntilNextTimer();
    if (until < 0 || loop_->now() + until > target) break;
    loop_->advance(until);
    settle();
  }
  loop_->advance(target - loop_->now());
  settle();
}

void StoryWorld::setAppActive(bool active) {
  appActive_ = active;
  // Coming back to the front has the controller look at its wait again; going to the back just
  // changes the flag.
  if (active && controller_ && views_) controller_->checkCurrentDelay();
}

std::string StoryWorld::insertInputVariables(const std::string& text) {
  return variables_ ? variables_->insertVars(text) : text;
}

int64_t StoryWorld::soundLengthMs(const std::string& name) {
  // -1 stands for a sound whose length was not given.
  auto it = soundLengths.find(name);
  return it == soundLengths.end() ? -1 : it->second;
}

void StoryWorld::askPushPermissions() {
  shellCalls_.push_back("askPushPermissions");
  if (!views_ || !lang_) return;
  // The question goes through the headless popup, so its policy answers. The default policy says
  // no to a "choice", and the permission is then stored as denied.
  views_->show(lang_->getLang("push_popup_content"), lang_->getLang("push_popup_title"), "choice",
               lifetime_.wrap([this](bool yes) { savePushPermission(yes); }));
}

void StoryWorld::savePushPermission(bool yes) {
  if (!settings_) return;
  if (!yes) {
    settings_->setSetting("push_auth", "denied");
    return;
  }
  // Stored before the two calls below, so they run with the permission already granted.
  settings_->setSetting("push_auth", "authorized");
  if (notifications_) notifications_->checkAuth();
  if (nodes_) nodes_->resetCurrentNotification();
}

void StoryWorld::activateChatType() {
  shellCalls_.push_back("activateChatType");
  // The app fades out (1.5 s delay, 2 s fade) and then reloads in the new look.
  loop_->setTimeout(3500, lifetime_.wrap([this] { reload(); }));
}

void StoryWorld::reload() {
  ++reloads_;
  // The game is stopped while its views and models still exist. After that, what uses others goes
  // before what it uses: views, controller, countdown, then the models in the reverse order of
  // their creation, with settings last.
  if (controller_) controller_->stopGame();
  views_.reset();
  controller_.reset();
  countdown_.removeBusyCountdown();
  chatTypes_.reset();
  rewards_.reset();
  variables_.reset();
  achievements_.reset();
  nodes_.reset();
  notifications_.reset();
  lang_.reset();
  settings_.reset();
  activeChatType_.reset();
  // The models load over the loop, so there are no views or controller until they report. If they
  // fail, no game is started.
  createModels(lifetime_.wrap([this](bool ok) {
    if (ok) startGame();
  }));
}

void StoryWorld::showGameOverScreen(const NodePtr& node) {
  gameOver_ = node;
  shellCalls_.push_back("showGameOverScreen " + std::to_string(node->id));
  if (views_) views_->addLine("screen", "[game over]");
}

void StoryWorld::restartChapter29() {
  if (!gameOver_) return;
  // Cleared at once, so a second call during the wait does nothing and the chapter is rewound
  // once.
  gameOver_ = nullptr;
  // The tap target appears with the overlay 1.5 s + 0.8 s after the screen; it fades out in 0.3 s.
  loop_->setTimeout(2300, lifetime_.wrap([this] {
    if (views_) views_->addLine("restart", "chapter 29 starts again");
    if (nodes_) nodes_->rewindChapter();
  }));
}

void StoryWorld::closeGameOver() {
  // Kept in a local that the timer holds, because the member is cleared now and the story has to
  // continue from this very node later.
  NodePtr over = gameOver_;
  if (!over) return;
  gameOver_ = nullptr;
  // The close button shows with the panel 4.3 s after the screen; the screen fades out in 0.3 s.
  loop_->setTimeout(4600, lifetime_.wrap([this, over] {
    if (controller_) controller_->continueAfter(over);
  }));
}

void StoryWorld::showEndScreen(bool fade) {
  endScreen_ = true;
  shellCalls_.push_back(std::string("showEndScreen") + (fade ? " fade" : ""));
  if (views_) views_->addLine("screen", "[the end]");
}

void StoryWorld::showFadeText(const NodePtr& node, std::function<void()> faded) {
  shellCalls_.push_back("showFadeText " + std::to_string(node->id));
  if (views_ && lang_) views_->addLine("screen", lang_->getLang(node->text("text_id")));
  // Backdrop 1 s, text in after 1.5 s over 2 s, shown 3.5 s, out over 1.5 s.
  loop_->setTimeout(8500, std::move(faded));
}

// Noted as a shell call alone; it adds no transcript line and arms no timer.
void StoryWorld::showFullscreenPicture(const nlohmann::json& picture, double centreX,
                                       double centreY, double, double) {
  shellCalls_.push_back("showFullscreenPicture " + picture.dump() + " " + std::to_string(centreX) +
                        " " + std::to_string(centreY));
}

}  // namespace vedra::play
