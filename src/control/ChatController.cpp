/*
 * Runs the story as a loop: loadCurrentMessage receives a node set, play acts on its first node by
 * type and status, and continueAfter asks the walk for the next set, which comes back through
 * receiver. A node with status WAITING first goes through setBusy; busyFinished then stores it as
 * OPEN and delivers it again, so its real effect happens on the second pass. Waits are computed
 * from the node's date_start and the loop's clock, so they can be timed again after a pause or
 * restart. The writing, busy and step timers, the open skip offer and gameStopped_ are the state
 * these methods share.
 */
#include "control/ChatController.h"

#include <algorithm>
#include <exception>

#include "control/IPlayObserver.h"
#include "model/ChatTypesModel.h"
#include "model/LanguageModel.h"
#include "model/NotificationsModel.h"
#include "model/SettingsModel.h"
#include "model/Values.h"
#include "model/VariablesModel.h"
#include "utils/countdown/BusyCountdown.h"
#include "utils/countdown/CountdownEvent.h"

namespace vedra {
namespace {

// Whether playing the node shows the player something in the chat or over it, so that a fading
// line's dark backdrop left from before must go. The nodes between a line and a reload or an
// ending (sounds, fades, chapter ends, the chat type) keep it.
bool showsInChat(const Node& node) {
  // FADETEXT is not in the list, so one fading line following another keeps the backdrop.
  static const char* const shown[] = {Node::TEXT,          Node::TEXTUSER, Node::TEXTSTATUS,
                                      Node::IMAGE,         Node::START,    Node::DECISION,
                                      Node::INPUT,         Node::POPUP,    Node::SCHREIBMASCHINE,
                                      Node::PICTURESERIES, Node::SOCIAL};
  for (const char* type : shown) {
    if (node.type == type) return true;
  }
  return node.is(Node::DELAY) && node.hasStatus(Node::WAITING);  // its wait shows in the bar
}

// Changes the first occurrence only, and leaves a text without the slot as it is.
void replaceFirst(std::string& text, const std::string& slot, const std::string& value) {
  size_t at = text.find(slot);
  if (at != std::string::npos) text.replace(at, slot.size(), value);
}

}  // namespace

ChatController::ChatController(StoryHost& host, IGameShell& shell)
    : MainController(host), shell_(shell) {}

// The timers belong to the loop, which outlives this object, so pending ones are taken off it
// here.
ChatController::~ChatController() {
  clearTimeouts();
}

NodesModel::Delivery ChatController::receiver() {
  return lifetime.wrap([this](const NodeList& set) { loadCurrentMessage(set); });
}

// Without a nodes model nothing is asked for and the story stays where it is.
void ChatController::continueAfter(const NodePtr& node) {
  if (NodesModel* model = nodes()) model->getNextNode(node, receiver());
}

// The closure holds its own NodePtr, so the node is still there when a view, sound or timer calls
// back later; once the controller is gone the call does nothing.
std::function<void()> ChatController::continuation(const NodePtr& node) {
  return lifetime.wrap([this, node] { continueAfter(node); });
}

void ChatController::loadCurrentMessage(const NodeList& currentNodes) {
  // An empty set returns before the timers are cancelled, so a running wait goes on undisturbed.
  if (gameStopped_ || currentNodes.empty()) return;
  // The new set replaces whatever wait was running. stepTimer_ is left alone on purpose of the
  // repeat check in afterStep: a picture delivered twice must keep its first short wait.
  app.loop().cancel(writingTimer_);
  app.loop().cancel(busyTimer_);
  const NodePtr node = currentNodes.front();
  if (showsInChat(*node)) shell_.letFadeTextGo();
  // Cleared before play so that a player's text, which also goes through startWriting, is not
  // stretched to the length of the contact's last text.
  if (!node->is(Node::TEXT)) latestWritingDelay_ = 0;
  // An explicit false leaves the battery display unchanged, just like a missing field.
  if (node->has("battery") && node->field("battery") != false) {
    if (IHeader* header = shell_.header()) header->setBatteryState(node->text("battery"));
  }
  play(node);
  // Cleared again because startWriting stores the length of a player's text too, and only a
  // contact's text may lengthen the next one.
  if (!node->is(Node::TEXT)) latestWritingDelay_ = 0;
  // A contact's text shows the contact online as soon as it is no longer waiting; other nodes do
  // so only when their online_status is set.
  if (node->is(Node::TEXT) ? !node->hasStatus(Node::WAITING) : node->flag("online_status")) {
    showOnline();
  }
}

void ChatController::play(const NodePtr& node) {
  // For most types waiting means a busy wait comes first; the branches below take their other path
  // when the node returns as OPEN.
  const bool waiting = node->hasStatus(Node::WAITING);
  const std::string& type = node->type;
  // Pictures and player's texts keep the id so that a repeated delivery is recognised. Any other
  // node clears it, so the same picture can be shown again if the story comes back to it.
  if (type != Node::IMAGE && type != Node::TEXTUSER) stepNodeId_ = 0;

  // A text that is neither waiting nor open starts nothing here.
  if (type == Node::TEXT) {
    if (waiting) {
      setBusy(node);
    } else if (node->hasStatus(Node::OPEN)) {
      startWriting(node);
    }
  } else if (type == Node::TEXTUSER) {
    playTextUser(node);
  } else if (type == Node::IMAGE) {
    if (waiting) return setBusy(node);
    afterStep(node, PICTURE_DELAY_MS, [this, node] {
      if (chat_) {
        chat_->setPicture();  // the picture entry moves the story on when it has loaded
      } else {
        // Without a view there is no picture entry to report that it has loaded, so the story is
        // moved on from here.
        continueAfter(node);
      }
    });
  } else if (type == Node::START) {
    if (waiting) return setBusy(node);
    if (chat_) chat_->loadMessage(node, true);
    continueAfter(node);
  } else if (type == Node::DECISION) {
    // Decisions and inputs do not pass on by themselves: the story rests until the player's answer
    // comes back through continueAfter.
    if (chat_) chat_->setDecision();
  } else if (type == Node::INPUT) {
    if (chat_) chat_->setInput();
  } else if (type == Node::POPUP) {
    waiting ? setBusy(node) : playPopup(node);
  } else if (type == Node::FADETEXT) {
    if (waiting) return setBusy(node);
    shell_.showFadeText(node, continuation(node));
  } else if (type == Node::DELAY) {
    playDelay(node);
  } else if (type == Node::CHATTYPE) {
    waiting ? setBusy(node) : playChatType(node);
  } else if (type == Node::SOUND || type == Node::SOUNDOFF) {
    if (waiting) return setBusy(node);
    IChatSounds* sounds = shell_.chatSounds();
    // With no sound player nobody would call the continuation, so the node passes at once.
    if (!sounds) return continueAfter(node);
    if (type == Node::SOUND) {
      sounds->playChatSound(node, continuation(node));
    } else {
      sounds->fadeoutChatSounds(node, continuation(node));
    }
  } else if (type == Node::BGSOUND) {
    // The file name is stored first, since switchMusic is given only the fade times.
    if (SettingsModel* settings = app.settingsModel()) {
      settings->setSetting("bgsound", node->text("filename"));
    }
    if (IChatSounds* sounds = shell_.chatSounds()) {
      sounds->switchMusic(node->seconds("fadein"), node->seconds("fadeout"));
    }
    continueAfter(node);
  } else if (type == Node::BGCHANGE) {
    playBgChange(node);
  } else if (type == Node::FADE) {
    waiting ? setBusy(node) : playFade(node);
  } else if (type == Node::SCHREIBMASCHINE || type == Node::PICTURESERIES) {
    if (waiting) return setBusy(node);
    // A page or series already finished is not opened a second time.
    if (node->hasStatus(Node::FINISHED)) return continueAfter(node);
    handToView(node);  // an open page or series opens its overlay, which goes on when closed
  } else if (type == Node::SOCIAL || type == Node::PAYMENT) {
    handToView(node);  // the social entry, or the view passing the payment on at once
  } else if (type == Node::GAMEOVER) {
    // No continuation is handed over, so the controller itself does not move past a game over.
    shell_.showGameOverScreen(node);
  } else if (type == Node::CHAPTEREND || type == Node::ANRUF) {
    continueAfter(node);
  } else if (type == Node::NOTIFICATION) {
    playNotification(node);
    // The story does not wait for the notification, even when that is to appear later.
    continueAfter(node);
  } else if (type == Node::TEXTSTATUS) {
    // Dated like a text but neither shown nor passed: the story rests here by design.
  } else {
    app.log(fw::str("ChatController: node ", node->id, " has the unknown type \"", type,
                    "\"; it is passed"),
            fw::LogLevel::Warning);
    // Passing an unknown node keeps one bad entry from halting the whole story.
    continueAfter(node);
  }
}

void ChatController::handToView(const NodePtr& node) {
  if (chat_) {
    chat_->loadMessage(node, true);
  } else {
    continueAfter(node);  // nobody else would move the story on
  }
}

void ChatController::afterStep(const NodePtr& node, int64_t ms, std::function<void()> fn) {
  if (stepNodeId_ == node->id) return;  // delivered again: already handed over or on its way
  // Only one step can be pending, so a step of another node is dropped. The id stays set after the
  // timer has fired, which also stops deliveries that arrive later.
  app.loop().cancel(stepTimer_);
  stepNodeId_ = node->id;
  stepTimer_ = app.loop().setTimeout(ms, lifetime.wrap(std::move(fn)));
}

void ChatController::playTextUser(const NodePtr& node) {
  ChatTypePtr type = app.activeChatType();
  const std::string latest = chat_ ? chat_->latestMessageType() : "";
  if (type && type->isDefault() && (latest == "decision" || latest == "input")) {
    // Right after the player's choice the answer appears as sent, without writing.
    if (stepNodeId_ == node->id) return;
    // The repeat check above has to come before this, because loadMessage runs at once and
    // afterStep alone would not stop a second entry.
    const int64_t seconds = randomRange(1, 4);
    // chat_ is set here: without a view, latest is empty and this branch is not entered.
    chat_->loadMessage(node, true, static_cast<double>(seconds));
    // The story goes on one second after the time given to the view: a draw of 3 passes 3.0 to
    // loadMessage and continues after 4000 ms.
    afterStep(node, (seconds + 1) * 1000, continuation(node));
    return;
  }
  // play keeps the id for player's texts, so the ordinary writing path clears it itself.
  stepNodeId_ = 0;
  if (node->hasStatus(Node::WAITING)) {
    setBusy(node);
  } else if (node->hasStatus(Node::OPEN)) {
    startWriting(node);
  }
}

// Handled twice: while waiting it sets up the busy wait, and once open it passes or, with is_stop
// and the app in the background, stays until checkCurrentDelay delivers it again.
void ChatController::playDelay(const NodePtr& node) {
  if (node->hasStatus(Node::WAITING)) {
    // Permission is asked only while push_auth is still empty, so a stored answer is not asked for
    // again.
    if (node->flag("show_push") && setting("push_auth").empty()) shell_.askPushPermissions();
    if (chat_ && !node->text("bg_brightness").empty()) {
      chat_->setBgBrightness(node->number("bg_brightness"));
    }
    setBusy(node);
    return;
  }
  // A stopping delay passes only while the player is looking; otherwise on the app's return.
  if (!node->flag("is_stop") || shell_.isAppActive()) continueAfter(node);
}

void ChatController::playPopup(const NodePtr& node) {
  IPopup* popup = shell_.popup();
  if (!popup) return continueAfter(node);
  // Either answer moves the story on. The current node is looked up when the popup closes, and the
  // captured one serves only if there is none.
  popup->show(getLang(node->text("text_id")), getLang(node->text("title_id")), "info",
              lifetime.wrap([this, node](bool) {
                NodePtr first = firstCurrent();
                continueAfter(first ? first : node);
              }));
}

void ChatController::playChatType(const NodePtr& node) {
  const int64_t id = Values::toInteger(node->field("type_id"), -1);
  ChatTypePtr active = app.activeChatType();
  ChatTypesModel* types = app.chatTypesModel();
  // This ends the switch: with type 2 active and id 3, the type is set and the chat reloaded; on
  // the next delivery 3 equals 3 and the node passes.
  if (active && active->id == id) return continueAfter(node);
  if (!types || !types->getTypeById(id)) {
    app.log(fw::str("ChatController: node ", node->id, " switches to chat type ",
                    node->field("type_id").dump(),
                    ", which does not exist; the story goes on in the current one"),
            fw::LogLevel::Error);
    return continueAfter(node);
  }
  // After the reload this node is handled again in the new look, and then passes.
  types->setTypeActive(id, lifetime.wrap([this] { shell_.activateChatType(); }));
}

void ChatController::playBgChange(const NodePtr& node) {
  const std::string path = node->text("path");
  // An unchanged path skips the redraw. A new one is stored before setCurrentBg, which gets no
  // path of its own.
  if (setting("current_bg") != path) {
    if (SettingsModel* settings = app.settingsModel()) settings->setSetting("current_bg", path);
    if (chat_) chat_->setCurrentBg();
  }
  continueAfter(node);
}

void ChatController::playFade(const NodePtr& node) {
  const bool out = node->text("fade_type") == "out";
  const double alpha = out ? 0 : 1;
  const double seconds = node->seconds("fade_time");
  // The end state is stored before the animation starts, so it does not depend on the fade running
  // to its end.
  if (SettingsModel* settings = app.settingsModel()) settings->setSetting("chat_fade", out ? 0 : 1);
  if (IHeader* header = shell_.header()) header->fadeTo(alpha, seconds);
  // Header and chat fade side by side, but only the chat's fade holds up the story.
  if (chat_) {
    chat_->fadeTo(alpha, seconds, continuation(node));
  } else {
    continueAfter(node);
  }
}

void ChatController::playNotification(const NodePtr& node) {
  NotificationsModel* notifications = app.notificationsModel();
  if (!notifications) return;
  std::string text = getLang(node->text("text_id"));
  VariablesModel* variables = app.variablesModel();
  VariablePtr user = variables ? variables->getVariableByName("username") : nullptr;
  // Without a username variable the name is empty, and the slot simply disappears from the text.
  const std::string name = user ? Values::toText(user->value) : "";
  const std::string slot = "%username%";
  // The search resumes behind the inserted name. Otherwise a player called "%username%" would be
  // replaced by itself without end.
  for (size_t at = text.find(slot); at != std::string::npos;
       at = text.find(slot, at + name.size())) {
    text.replace(at, slot.size(), name);
  }
  // The cast drops fractions of the delay: 2.5 seconds become 2.
  notifications->sendNotification(node->id, NotificationsModel::DEFAULT_ALERT,
                                  NotificationsModel::DEFAULT_ALERT, text,
                                  nlohmann::json{{"currencyshop", true}}, std::nullopt,
                                  static_cast<int64_t>(node->seconds("delay_notification")));
}

// --- Writing and busy waits ------------------------------------------------------------------

void ChatController::startWriting(const NodePtr& node) {
  NodesModel* model = nodes();
  if (!model) return;
  const int64_t own = model->getWritingDelay(*node);
  // A text is written for at least as long as the previous contact's text took by its own length.
  const int64_t length = std::max(latestWritingDelay_, own);
  // date_start marks the beginning of the busy wait, so that wait is added too. With date_start
  // 100000, lengths 3000 and 2000 and delay_busy 5, the text is due at 108000; started at 105000
  // it writes for 3000 ms.
  const int64_t due =
      node->date_start + length + static_cast<int64_t>(node->seconds("delay_busy") * 1000);
  const int64_t current = now();
  if (current >= due) {
    finishWriting(true);  // due while the app was closed: shown at once, silently
    return;
  }
  // The node's own length is kept, not the longer one used here, so one long text does not stretch
  // all that follow.
  latestWritingDelay_ = own;
  if (IChatBottom* bar = bottom()) {
    bar->setMode(node->is(Node::TEXT) ? "writing" : "writing_user", {{"node_id", node->id}});
  }
  // Never longer than the writing itself, whatever the clock says.
  const int64_t wait = std::min(length, std::max(due - current, NodesModel::LEAST_TIMER));
  writingTimer_ = app.loop().setTimeout(wait, lifetime.wrap([this] { finishWriting(false); }));
}

// past means the text was already due: it is then loaded with false instead of true as the second
// argument. The node is read afresh, and without one the story rests.
void ChatController::finishWriting(bool past) {
  app.loop().cancel(writingTimer_);
  writingTimer_ = 0;
  NodePtr first = firstCurrent();
  if (!first) return;
  if (IChatBottom* bar = bottom()) bar->setMode("writing_standby", {{"node_id", first->id}});
  if (chat_) chat_->loadMessage(first, !past);
  continueAfter(first);
}

void ChatController::setBusy(const NodePtr& node) {
  NodesModel* model = nodes();
  if (!model) return;
  const int64_t busy = model->getBusyTime(*node);
  const int64_t end = node->date_start + busy;
  const int64_t current = now();
  // A wait that ran out while the app was closed ends at once, without a timer or countdown.
  if (current >= end) {
    busyFinished();
    return;
  }
  std::string text;
  if (node->has("text_busy_id")) {
    const std::string id = node->text("text_busy_id");
    text = getLang(id);
    if (text == id) text.clear();  // an identifier without a text shows nothing
  }
  // The bar gets the node's whole payload; the keys set below replace payload fields of the same
  // name.
  nlohmann::json data = node->nodePayload;
  data["node_id"] = node->id;
  data["text"] = text;
  data["image"] = node->is(Node::IMAGE);
  data["busy_left"] = static_cast<double>(end - current) / 1000;  // s; after a restart, less
  // With a busy time of 60000 and 15000 left, the timer runs 15000. If the clock was set back and
  // 70000 seem left, it is capped at 60000.
  const int64_t wait = std::min(busy, std::max(end - current, NodesModel::LEAST_TIMER));
  if (BusyCountdown* countdown = shell_.busyCountdown()) {
    // The countdown ends at the timer's own end rather than at the node's, so the two agree when
    // the wait was capped or raised to the least length.
    countdown->setBusyCountdown(current + wait);
    // The skip button's price moves on the countdown's own ticks, so it always reads what an
    // offer made at that moment asks.
    countdown->countdown()->addEventListener(
        CountdownEvent::COUNTDOWN_UPDATE, lifetime.wrap([this](fw::Event&) { showSkipPrice(); }));
  }
  busyTimer_ = app.loop().setTimeout(wait, lifetime.wrap([this] { busyFinished(); }));
  if (IChatBottom* bar = bottom()) bar->setMode("busy", data);
  // This only reports the wait; the result is not used and the timer runs on either way.
  if (IPlayObserver* observer = shell_.playObserver()) observer->stopsAt("wait", end - current);
  // Only an explicit online_status of 0 shows the contact as offline during the wait; a missing
  // field counts as online.
  if (busy > 0) {
    if (node->has("online_status") && node->number("online_status", 1) == 0) {
      showOffline();
    } else {
      showOnline();
    }
  }
}

// Reached from the timer, from setBusy when the wait is already over, and from a paid skip. The
// offer is withdrawn first, before the next node can show anything.
void ChatController::busyFinished() {
  withdrawSkipQuestion();
  try {
    if (BusyCountdown* countdown = shell_.busyCountdown()) countdown->removeBusyCountdown();
    app.loop().cancel(busyTimer_);
    busyTimer_ = 0;
    NodePtr first = firstCurrent();
    NodesModel* model = nodes();
    if (!first || !model) return;
    // A node with online_status 0 keeps the header offline even after its wait.
    if (!first->has("online_status") || first->flag("online_status")) showOnline();
    if (IChatBottom* bar = bottom()) bar->setMode("none", {{"node_id", first->id}});
    // Storing OPEN is what brings the node back to play for its real effect. The set is read again
    // in the callback, after the save.
    model->saveNode(first, {{"status", Node::OPEN}}, lifetime.wrap([this] {
      if (NodesModel* current = nodes()) loadCurrentMessage(current->currentNodes());
    }));
  } catch (const std::exception& e) {
    // The node stays "waiting"; its passed end lets it go on at the next start.
    app.log(fw::str("ChatController: ending the busy wait failed: ", e.what()),
            fw::LogLevel::Error);
  }
}

// --- Skipping --------------------------------------------------------------------------------

void ChatController::skipCurrentDelay(bool /*debug*/, bool forcePopup) {
  if (!isBusy() || !nodes()) return;
  const int64_t price = skipPrice();
  const int64_t balance = Values::toInteger(setting("premium_currency"), 0);
  // A price of zero means there is nothing to sell, so no popup appears and the wait goes on.
  if (price <= 0) return;
  const int64_t nodeId = firstCurrent() ? firstCurrent()->id : 0;
  // With a balance of 50, a price of 19 is paid at once and 20 asks first; with a balance of 5, a
  // price of 8 leads to the question about getting coins.
  if (price > balance || price >= SKIP_POPUP_PRICE || forcePopup) {
    IPopup* popup = shell_.popup();
    if (!popup) return;
    const bool tooFew = price > balance;
    std::string text = getLang(tooFew ? "waiting_skip_notenough" : "waiting_skip_desc");
    // %s1 has to be filled before %s, which is its beginning: the other way round, a price of 8
    // would turn "%s1" into "81".
    replaceFirst(text, "%s1", std::to_string(balance));
    replaceFirst(text, "%s", std::to_string(price));
    auto answer = lifetime.wrap([this, nodeId, price](bool yes) {
      skipQuestion_ = 0;
      if (yes) {
        payForSkip(nodeId, price);  // too few coins: the Skipcoins overlay
      } else {
        showSkipPrice();  // the coin goes on with the countdown
      }
    });
    if (tooFew) {
      // Yes would not skip anything here: the buttons say where they lead.
      popup->ask(text, getLang("waiting_skip_title"), getLang("waiting_skip_get_coins"),
                 getLang("waiting_skip_not_now"), std::move(answer));
    } else {
      popup->show(text, getLang("waiting_skip_title"), "choice", std::move(answer));
    }
    // Remembering the question and its price makes skipPrice hold that price and lets the end of
    // the wait take the popup away.
    skipQuestion_ = popup->currentQuestion();
    skipQuote_ = price;
    return;
  }
  payForSkip(nodeId, price);
}

int64_t ChatController::skipPrice() const {
  // While the offer is up its price stands, however fast the countdown runs on.
  IPopup* popup = skipQuestion_ ? shell_.popup() : nullptr;
  // Comparing the ids ends the hold once another question has taken the popup's place.
  if (popup && popup->currentQuestion() == skipQuestion_) return skipQuote_;
  NodesModel* model = nodes();
  BusyCountdown* countdown = shell_.busyCountdown();
  return model ? model->getSkipCosts(countdown ? countdown->getBusyCountdown() : -1) : 0;
}

void ChatController::showSkipPrice() {
  if (IChatBottom* bar = bottom(); bar && isBusy()) bar->showSkipPrice(skipPrice());
}

void ChatController::payForSkip(int64_t nodeId, int64_t price) {
  NodesModel* model = nodes();
  SettingsModel* settings = app.settingsModel();
  if (!model || !settings) return;
  NodePtr first = firstCurrent();
  // The id is compared because a yes can arrive late, when a different node is already waiting.
  if (!isBusy() || !first || first->id != nodeId) {
    // The wait ended while the offer was open; a later wait was not what the player bought.
    app.log("ChatController: the wait ended before the skip was confirmed; nothing is charged");
    return;
  }
  BusyCountdown* countdown = shell_.busyCountdown();
  // Read now, because busyFinished removes the countdown and the event below still needs the time
  // left.
  const int64_t remaining = countdown ? countdown->getBusyCountdown() : -1;
  // The balance is read again, since it may have changed while the question was open.
  const int64_t balance = settings->getSettingInt("premium_currency");
  if (price > balance) {
    shell_.showCurrencyShop();
    showSkipPrice();
    return;
  }
  settings->setSetting("premium_currency", std::max<int64_t>(0, balance - price));
  app.loop().cancel(busyTimer_);
  // From here a paid skip takes the same path as a wait that ran out.
  busyFinished();
  app.appEvents().dispatchEventWith(PAYMENT_WAS_FINISHED);
  app.saveEvent({{"kind", "waiting_skipped"},
                 {"node_id", first ? first->id : 0},
                 {"cost", price},
                 {"waittime", remaining}});
}

// The offer to skip a wait is over with the wait: it must not cover what comes next.
void ChatController::withdrawSkipQuestion() {
  if (!skipQuestion_) return;
  if (IPopup* popup = shell_.popup()) popup->withdraw(skipQuestion_);
  skipQuestion_ = 0;
}

// Each wait is started afresh from date_start, so time spent in the background counts, and a wait
// that has run out ends right here.
void ChatController::checkCurrentDelay() {
  if (gameStopped_) return;
  NodePtr first = firstCurrent();
  if (isBusy()) {
    app.loop().cancel(busyTimer_);
    if (BusyCountdown* countdown = shell_.busyCountdown()) countdown->removeBusyCountdown();
    if (first) setBusy(first);
  } else if (isWriting()) {
    app.loop().cancel(writingTimer_);
    if (first) startWriting(first);
  } else if (first && first->flag("is_stop")) {
    // The held node is delivered again, and playDelay now finds the app active and lets it pass.
    if (NodesModel* model = nodes()) loadCurrentMessage(model->currentNodes());
  }
}

// --- Stopping --------------------------------------------------------------------------------

void ChatController::stopGame() {
  disposeChat();
  if (IChatSounds* sounds = shell_.chatSounds()) sounds->removeAllSounds();
}

void ChatController::disposeChat() {
  // Set first, so that a set delivered during or after the teardown is ignored. Nothing sets it
  // back, so playing on takes a new controller.
  gameStopped_ = true;
  clearTimeouts();
  if (chat_) {
    chat_->stopBackgroundAnimations();
    chat_->stopAnimations();
    chat_->dispose();
    chat_.reset();
  }
}

void ChatController::clearTimeouts() {
  app.loop().cancel(writingTimer_);
  app.loop().cancel(busyTimer_);
  app.loop().cancel(stepTimer_);
  writingTimer_ = busyTimer_ = stepTimer_ = 0;
}

void ChatController::showEndScreen(bool fade) {
  const bool lost = endsLost();
  shell_.showStoryEnd(fade, lost);
  if (IHeader* header = shell_.header()) {
    // The header is brought back in case a fade node had left it invisible.
    header->fadeTo(1, 0.2);
    if (lost) header->setStatus(getLang("user_offline"), true);
  }
}

// Whether the chapter end the story stopped at is the way on of a game over the player saw.
bool ChatController::endsLost() const {
  NodesModel* model = nodes();
  NodePtr end = firstCurrent();
  if (!model || !end || !end->is(Node::CHAPTEREND)) return false;
  for (const NodePtr& node : model->nodes()) {
    // The game over must be finished and have the chapter end among its children: a finished game
    // over with children {41} makes an ending at node 41 a lost one.
    if (!node->is(Node::GAMEOVER) || !node->hasStatus(Node::FINISHED)) continue;
    const std::vector<int64_t> children = node->children();
    if (std::find(children.begin(), children.end(), end->id) != children.end()) return true;
  }
  return false;
}

void ChatController::showFullscreenPicture(const nlohmann::json& picture, double x, double y,
                                           double width, double height) {
  double centreX = -1;
  double centreY = -1;
  if (x != -1 && y != -1 && chat_) {
    const IChatView::ListPosition list = chat_->listPosition();
    // Entry positions count from the top of the list's content, so scrolling is taken off. With
    // list top 80, scrollY 500, y 560 and height 100, the centre is 80 + 60 + 50 = 190.
    centreX = list.left + x + width / 2;
    centreY = list.top + (y - list.scrollY) + height / 2;
  }
  shell_.showFullscreenPicture(picture, centreX, centreY, width, height);
}

// --- Helpers ---------------------------------------------------------------------------------

bool ChatController::isBusy() const {
  // The id alone is not enough: loadCurrentMessage cancels the timer without clearing it, so the
  // loop is asked whether it is still pending.
  return busyTimer_ != 0 && app.loop().isPending(busyTimer_);
}

bool ChatController::isWriting() const {
  return writingTimer_ != 0 && app.loop().isPending(writingTimer_);
}

void ChatController::showOnline() {
  if (IHeader* header = shell_.header()) header->setStatus(getLang("benutzer_online"), false);
}

void ChatController::showOffline() {
  if (IHeader* header = shell_.header()) header->setStatus(getLang("user_offline"), true);
}

NodesModel* ChatController::nodes() const {
  return app.nodesModel();
}

NodePtr ChatController::firstCurrent() const {
  NodesModel* model = nodes();
  // Null both without a model and with an empty set, so callers check one result for either case.
  return model && !model->currentNodes().empty() ? model->currentNodes().front() : nullptr;
}

IChatBottom* ChatController::bottom() const {
  return chat_ ? chat_->bottom() : nullptr;
}

std::string ChatController::getLang(const std::string& key) const {
  LanguageModel* lang = app.langModel();
  // Without a language model the key itself is returned, so texts show as identifiers.
  return lang ? lang->getLang(key) : key;
}

std::string ChatController::setting(const std::string& key) const {
  SettingsModel* settings = app.settingsModel();
  return settings ? settings->getSettingText(key) : "";
}

int64_t ChatController::now() const {
  // Time in milliseconds on the same scale as date_start, taken from the loop's clock so that
  // waits and timers share one source.
  return app.loop().clock().epochMs();
}

}  // namespace vedra
