/*
 * Turns story nodes into entries of a scrolling chat and hands control back to the ChatController
 * through continueAfter once an answer, a name or a picture is done. Building lays out the
 * background, bottom bar, list and scroll button, then replays the finished nodes into the list
 * before the current node is asked for. Decision nodes gather in decisions_ until the set is
 * placed as one list, and its answer then replaces it. The kind of the last entry, the last day
 * label and the set of shown nodes carry over from node to node, so the order of calls decides
 * gaps, day separators and repeats. Delayed work is wrapped in lifetime, which the teardown
 * methods reset.
 */
#include "view/Chat.h"

#include <algorithm>

#include "Config.h"
#include "control/ChatController.h"
#include "control/IHeader.h"
#include "control/IPlayObserver.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/display/Image.h"
#include "framework/display/KeyEvent.h"
#include "framework/display/Stage.h"
#include "model/NodesModel.h"
#include "model/PlayerOptionsModel.h"
#include "model/SettingsModel.h"
#include "model/VariablesModel.h"
#include "view/components/VedraStart.h"
#include "view/components/chat/AppChatHost.h"
#include "view/components/chat/Backgrounds/AlternativeBg.h"
#include "view/components/chat/Backgrounds/DefaultBg.h"
#include "view/components/chat/ButtonTop.h"
#include "view/components/chat/ChatBottom.h"
#include "view/components/chat/ChatDates.h"
#include "view/components/chat/ChatList.h"
#include "view/components/chat/entries/ChatMessageRight.h"
#include "view/components/chat/entries/ChatMessageUser.h"
#include "view/components/chat/entries/ChatMessageVedra.h"
#include "view/components/chat/entries/ChatPicture.h"
#include "view/components/chat/entries/ChatPictureSeries.h"
#include "view/components/chat/entries/DayEntry.h"
#include "view/components/chat/entries/DecisionList.h"
#include "view/components/chat/entries/Social.h"
#include "view/components/chat/entries/TextToSpeech.h"

namespace vedra {
namespace {

// A setting that is set and 0 (a missing row or column must not hide the chat).
bool settingIsZero(SettingsModel* settings, const std::string& key) {
  // Without a settings model nothing counts as zero, so buildView skips the start screen and
  // leaves the chat opaque.
  if (!settings) return false;
  const DBValue value = settings->getSetting(key);
  return !value.is_null() && SettingsModel::toNumber(value) == 0;
}

}  // namespace

// The caller keeps ownership of the host, which must outlive this view; ownHost_ stays empty.
Chat::Chat(ChatHost& host) : MainView(host), chat_(host) {}

// The view creates and owns its host. The base class is built before ownHost_ exists, so it gets a
// separate view host. chat_ refers to *ownHost_, so ownHost_ has to be declared before chat_ in
// the class: members are initialised in declaration order, not in the order written here.
Chat::Chat(App& app)
    : MainView(AppChatHost::viewHost(app)),
      ownHost_(std::make_unique<AppChatHost>(app)),
      chat_(*ownHost_) {}

Chat::~Chat() = default;

IChatBottom* Chat::bottom() {
  return bottom_.get();
}

// --- Building --------------------------------------------------------------------------------

void Chat::buildView() {
  // shared_from_this() needs a shared_ptr that already owns the view, so this cannot move into a
  // constructor.
  if (ChatController* controller = chat_.chatController()) {
    controller->setChat(std::static_pointer_cast<Chat>(shared_from_this()));
  }
  const float width = stage()->stageWidth();
  const float height = stage()->stageHeight();
  const float sy = static_cast<float>(app.stageScaleY());

  // Takes index 0 as a fully transparent layer. It has to be added before setCurrentBg(), because
  // showBackground() inserts at index 1 and counts on something lying below.
  auto base = std::make_shared<fw::Image>(chat_.assets().getTexture("bg"));
  base->setSize(width, height);
  base->setAlpha(0);
  base->setTouchable(false);
  addChild(base);
  // bottom_ does not exist yet, so the positioning inside this call returns early; the
  // setBgPosition() after the bar is made does that work.
  setCurrentBg();

  bottom_ = addChild(std::make_shared<ChatBottom>(chat_));
  bottom_->setY(height - bottom_->barHeight());
  bottom_->addEventListener(ChatBottom::RESIZED, [this](fw::Event&) { fitToBottomBar(); });
  setBgPosition();

  const float header = static_cast<float>(chat_.headerHeight());
  // The list reaches a little under the bar. With a stage height of 1136, a header of 100 and a
  // bar of 90 it starts at 98 and is 959 tall, so it ends at 1057, 11 below the bar's top edge at
  // 1046. fitToBottomBar() repeats this height formula; change both together.
  chatList_ =
      std::make_shared<ChatList>(chat_, width - 3, height - header - bottom_->barHeight() + 13);
  chatList_->setY(header - 2);
  // chatIsReady() reads this flag to tell the first showing, which fades in, from later ones. The
  // list is not on the display yet either; showHistory() adds it.
  chatList_->setVisible(false);
  chatList_->addEventListener(ChatList::SHOW_TOPBUTTON, [this](fw::Event&) {
    if (buttonTop_) buttonTop_->show(true);
  });
  chatList_->addEventListener(ChatList::HIDE_TOPBUTTON, [this](fw::Event&) {
    if (buttonTop_) buttonTop_->show(false);
  });

  buttonTop_ = std::make_shared<ButtonTop>(chat_);
  buttonTop_->setX(width - buttonTop_->width());
  // Needs both bottom_ and buttonTop_ in place, since it derives the button's position from the
  // bar's.
  fitToBottomBar();
  buttonTop_->show(false);
  // Goes in just below the bar. showHistory() later inserts the list at the button's index, which
  // gives the order backgrounds, list, button, bar from back to front.
  addChildAt(buttonTop_, getChildIndex(bottom_.get()));
  buttonTop_->addEventListener(ButtonTop::SCROLL_BOTTOM, [this](fw::Event&) {
    if (chatList_) chatList_->scrollToEnd(true, SCROLL_SPEED);
  });

  // The dispatcher is kept together with the listener id because dropView() needs both to
  // unregister.
  if ((appEvents_ = chat_.appEvents())) {
    textSizeListener_ =
        appEvents_->addEventListener(PlayerOptionsModel::TEXT_SIZE_CHANGED,
                                     lifetime.wrap([this](fw::Event&) { applyTextSize(); }));
  }

  SettingsModel* settings = chat_.settingsModel();
  // While app_init is 0 the start screen stands in front and the history is loaded from its
  // callback; otherwise loading begins at once.
  if (settingIsZero(settings, "app_init")) {
    auto screen = chat_.showStartScreen(lifetime.wrap([this] { getFinishedMessages(); }));
    if (screen && !startScreen_) {
      startScreen_ = screen;
      addChild(startScreen_);
      chat_.chatShown();
    }
  } else {
    getFinishedMessages();
  }
  if (settingIsZero(settings, "chat_fade")) setAlpha(0);  // the story faded the chat out
}

// Unregisters from the application's events first, then resets lifetime so that wrapped callbacks
// cannot reach the parts released below. The base class goes last.
void Chat::dropView() {
  if (appEvents_)
    appEvents_->removeEventListener(PlayerOptionsModel::TEXT_SIZE_CHANGED, textSizeListener_);
  appEvents_ = nullptr;
  lifetime.reset();
  dropBackgrounds();
  decisions_.reset();
  startScreen_.reset();
  bottom_.reset();
  chatList_.reset();
  buttonTop_.reset();
  MainView::dropView();
}

void Chat::getFinishedMessages() {
  ChatController* controller = chat_.chatController();
  // A stopped game leaves everything as it is, including a start screen still on display.
  if (controller && controller->gameStopped()) return;
  if (startScreen_) {
    startScreen_->removeFromParent();
    startScreen_.reset();
  }
  NodesModel* nodes = chat_.nodesModel();
  if (!nodes) {
    app.log("Chat: there is no story to show", fw::LogLevel::Error);
    return;
  }
  // An empty optional means that reading failed, which differs from an empty list, the state
  // before any node is finished. Both lead to showHistory(), so a failed read still starts the
  // chat.
  nodes->getFinishedNodes(lifetime.wrap([this](std::optional<NodeList> history) {
    if (!history) {
      app.log("Chat: the conversation so far could not be read; the chat starts without it",
              fw::LogLevel::Error);
    }
    showHistory(history ? *history : NodeList{});
  }));
}

void Chat::showHistory(const NodeList& history) {
  if (!chatList_) return;
  // The list is off the display: the entries only gather in its backlog, silently.
  chatList_->setAlpha(0);
  // Keeps loadMessage() from reporting replayed nodes to the play observer as if they had just
  // arrived.
  rebuilding_ = true;
  for (const NodePtr& node : history) loadMessage(node, false);
  rebuilding_ = false;
  // Added only after the replay, at the button's index, so it lies under the button and the bar.
  addChildAt(chatList_, getChildIndex(buttonTop_.get()));
  chatList_->scrollToEnd(true, 0);
  // The current node is requested only now, so it lands below the history. The models are fetched
  // again inside the callback because it may run later.
  chat_.whenStoryCanGoOn(lifetime.wrap([this] {
    NodesModel* nodes = chat_.nodesModel();
    ChatController* controller = chat_.chatController();
    if (nodes && controller) nodes->getCurrentNode(controller->receiver());
  }));
  chat_.chatShown();
  chatIsReady();
}

void Chat::chatIsReady() {
  SettingsModel* settings = chat_.settingsModel();
  IHeader* header = chat_.header();
  // A status other than these two words, or a missing settings model, leaves the header untouched.
  const std::string status = settings ? settings->getSettingText("vedra_status") : "";
  if (header && status == "online") header->setStatus(app.transl("benutzer_online"), false);
  if (header && status == "offline") header->setStatus(app.transl("user_offline"), true);

  // Runs after the fade-in, or directly when the list is visible already. The flag lets the update
  // check be scheduled once per view, however often the chat becomes ready.
  auto ready = [this] {
    stopBackgroundAnimations();
    if (chatList_) chatList_->refreshList();
    if (!updateCheckStarted_) {
      updateCheckStarted_ = true;
      later(UPDATE_CHECK_DELAY, [this] { chat_.fetchUpdateFile(); });
    }
  };
  if (chatList_ && !chatList_->visible()) {
    chatList_->setAlpha(0);
    chatList_->setVisible(true);
    app.juggler().add(
        fw::Tween(this, LIST_FADE_IN)
            .animate(chatList_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
            .onComplete(lifetime.wrap(ready))
            .setGuard(lifetime));
  } else {
    ready();
  }
  // Goes out when the fade-in has been started, not when it ends; on that path listeners hear it
  // before ready has run.
  dispatchEventWith(CHAT_IS_READY);
}

// --- Showing nodes ---------------------------------------------------------------------------

float Chat::getCurrentGap(const std::string& kind) {
  // Compares with the previous kind and then replaces it, so a second call for the same entry
  // would give a different answer. Callers ask once and pass the result on. With latest_ at
  // "image", the kinds "textuser", "textuser", "decision" give GAP_NEWTYPE, GAP_SAMETYPE,
  // GAP_NEWTYPE.
  const float gap = kind == latest_ ? GAP_SAMETYPE : GAP_NEWTYPE;
  latest_ = kind;
  return gap;
}

void Chat::checkDay(const NodePtr& node) {
  const int64_t now = app.loop().clock().epochMs();
  // A negative date_start means the node has no start time, and the present moment stands in for
  // it.
  const int64_t when = node->date_start >= 0 ? node->date_start : now;
  SettingsModel* settings = chat_.settingsModel();
  const std::string label = ChatDates::getFormattedDay(
      when, now, [this](const std::string& key) { return app.transl(key); },
      settings ? settings->getSettingText("language") : "");
  // Only a change of label adds a separator. Adding one also sets latest_ to "DayEntry", so a
  // message whose gap is asked for afterwards gets the wide gap even if the type before the
  // separator was the same.
  if (label == latestDay_) return;
  latestDay_ = label;
  addEntry(std::make_shared<DayEntry>(chat_, label), getCurrentGap("DayEntry"));
}

void Chat::addEntry(const std::shared_ptr<ChatListEntry>& entry, float gap) {
  if (!chatList_) return;
  entry->setGap(gap);
  chatList_->addItem(entry);
}

void Chat::loadMessage(const NodePtr& node, bool sound, double delaySeconds) {
  if (!node || !chatList_) return;
  // Has to come before anything is added: a refused repeat must not leave a day separator or
  // change the gap state.
  if (!firstShowing(node)) return;
  // Before the gap is computed, because a new day separator changes the kind that the gap is
  // compared with.
  checkDay(node);
  const float gap = getCurrentGap(node->type);
  // Closes the collected set when the first node of another type follows. If decisions A and B are
  // followed by a text and B was chosen, B appears as a user message and then the text. If neither
  // was chosen, the offer itself is added, unless it is already on display.
  if (!node->is(Node::DECISION) && decisions_) {
    // The decisions collected before this node: the answer given, or the offer if none was.
    auto group = std::move(decisions_);
    decisions_.reset();
    if (NodePtr chosen = group->getChosenDecision()) {
      addEntry(std::make_shared<ChatMessageUser>(chat_, chosen, sound, true, 0), gap);
    } else if (!group->parent()) {
      addEntry(group, gap);
    }
  }
  showNode(node, sound, delaySeconds, gap);
  if (IPlayObserver* observer = chat_.playObserver(); observer && !rebuilding_)
    observer->nodeShown(node);
  // A battery value of false in the node means no change. This also runs during the replay, so the
  // header ends up with the last value the history names.
  if (node->is(Node::TEXT) && node->has("battery") && node->field("battery") != false) {
    if (IHeader* header = chat_.header()) header->setBatteryState(node->text("battery"));
  }
  if (chatList_) chatList_->scrollToEnd(false, SCROLL_SPEED);
}

// Picks the entry for the node's type. Some types add nothing to the list here, and a type not
// named below is passed over without a message, though loadMessage() has already recorded it as
// shown.
void Chat::showNode(const NodePtr& node, bool sound, double delaySeconds, float gap) {
  const bool arrow = gap != GAP_SAMETYPE;  // the first message of a run shows its tail
  const std::string& type = node->type;
  if (type == Node::TEXT) {
    addEntry(std::make_shared<ChatMessageVedra>(chat_, node, sound, arrow), gap);
  } else if (type == Node::TEXTUSER) {
    ChatTypePtr look = chat_.activeChatType();
    // The default look, also used when no chat type is active, takes the delay; ChatMessageRight
    // gets none.
    if (!look || look->isDefault()) {
      addEntry(std::make_shared<ChatMessageUser>(chat_, node, sound, true, delaySeconds), gap);
    } else {
      addEntry(std::make_shared<ChatMessageRight>(chat_, node, sound, arrow), gap);
    }
  } else if (type == Node::START) {
    addEntry(std::make_shared<TextToSpeech>(chat_, node, sound), gap);
  } else if (type == Node::IMAGE) {
    addEntry(std::make_shared<ChatPicture>(chat_, node, sound), gap);
  } else if (type == Node::PICTURESERIES) {
    auto thumbnail = std::make_shared<ChatPictureSeries>(chat_, node);
    thumbnail->setGap(gap);
    // An open series plays in the overlay first and its thumbnail follows after DELAY_SERIES. One
    // that was passed before, as in the replay, leaves just the thumbnail.
    if (node->hasStatus(Node::OPEN)) {
      showOverlay(node, thumbnail);
    } else {
      addEntry(thumbnail, gap);
    }
  } else if (type == Node::SCHREIBMASCHINE) {
    if (node->hasStatus(Node::OPEN)) showOverlay(node, nullptr);
  } else if (type == Node::DECISION) {
    // Only collects. The group reaches the list when a later node closes it in loadMessage();
    // setDecision() puts a fresh group in its place.
    if (!decisions_) decisions_ = makeDecisionList(false);
    decisions_->addDecision(node);
  } else if (type == Node::SOCIAL) {
    // Called for its effect on latest_; the returned gap is not needed, as showSocial() uses
    // GAP_NEWTYPE.
    getCurrentGap("decision");
    showSocial(sound);
  } else if (type == Node::PAYMENT) {
    // Adds no entry. The story goes on from the first current node, not from the node passed in.
    continueAfter(firstCurrent());
  }
}

void Chat::showOverlay(const NodePtr& node, const std::shared_ptr<ChatListEntry>& thumbnail) {
  chat_.showStoryOverlay(node, lifetime.wrap([this, node] {
    // The story goes on only if the overlay's node was not passed meanwhile.
    if (node->hasStatus(Node::OPEN)) continueAfter(firstCurrent());
  }));
  if (thumbnail) {
    // The gap was computed when the node arrived and travels on the thumbnail. Asking for it again
    // after the delay could compare with an entry that came in between.
    later(DELAY_SERIES, [this, thumbnail] {
      addEntry(thumbnail, thumbnail->gap());
      if (chatList_) chatList_->scrollToEnd(false, SCROLL_SPEED);
    });
  }
}

void Chat::showSocial(bool sound) {
  auto social = std::make_shared<Social>(chat_, sound, [this](Social& entry) {
    if (chatList_)
      chatList_->removeItem(std::static_pointer_cast<ChatListEntry>(entry.shared_from_this()));
  });
  later(DELAY_SOCIAL, [this, social] {
    addEntry(social, GAP_NEWTYPE);
    if (chatList_) chatList_->scrollToEnd(false, SCROLL_SPEED);
    if (bottom_) bottom_->setMode("social", {{"type", nullptr}, {"text", ""}});
    if (IPlayObserver* observer = chat_.playObserver(); observer && observer->playing()) {
      // A weak reference, since the entry may have been answered and removed from the list before
      // the observer's time is up; then nothing is chosen.
      std::weak_ptr<Social> entry = social;
      observer->after(IPlayObserver::READ_MS, [entry] {
        if (auto shown = entry.lock()) shown->choose("weiter");  // neither rates nor shares
      });
    }
  });
}

// --- Decisions -------------------------------------------------------------------------------

std::shared_ptr<DecisionList> Chat::makeDecisionList(bool sound) {
  return std::make_shared<DecisionList>(
      chat_, lifetime.wrap([this](const NodePtr& decision) { onDecisionShown(decision); }), sound);
}

// Offers the current nodes as one list. In the past case it is silent and placed at once;
// otherwise it has sound and waits DELAY_DECISION. decisions_ is set before the wait, so a later
// set or an incoming node can replace it meanwhile, and placeDecisions() then finds a different
// group.
void Chat::setDecision(bool inPast) {
  NodesModel* nodes = chat_.nodesModel();
  if (!nodes) return;
  auto group = makeDecisionList(!inPast);
  for (const NodePtr& node : nodes->currentNodes()) group->addDecision(node);
  decisions_ = group;  // a group left over from the rebuild is never shown
  if (inPast) {
    placeDecisions(group);
  } else {
    later(DELAY_DECISION, [this, group] { placeDecisions(group); });
  }
}

void Chat::placeDecisions(const std::shared_ptr<DecisionList>& group) {
  // Turns a delayed call into nothing when its group has been replaced or is already on display.
  if (decisions_ != group || group->parent()) return;
  addEntry(group, getCurrentGap("decision"));
  if (chatList_) chatList_->scrollToEnd(false, SCROLL_SPEED);
  // The bar enters decision mode without a candidate; onDecisionShown() supplies one together with
  // the confirm callback.
  if (bottom_) bottom_->setDecisionMode(nullptr, nullptr);
  if (IPlayObserver* observer = chat_.playObserver()) {
    NodesModel* nodes = chat_.nodesModel();
    const NodeList offered = nodes ? nodes->currentNodes() : NodeList{};
    observer->decisionsOffered(offered);
    // The empty check has to precede the indexing below, which relies on chooseDecision()
    // returning an index inside the offered list. The observer hears of the offer even when it is
    // not playing.
    if (offered.empty() || !observer->playing() || observer->stopsAt("decision")) return;
    const NodePtr chosen = offered[observer->chooseDecision(offered)];
    observer->after(IPlayObserver::READ_MS, lifetime.wrap([this, chosen] {
      // An answer given by hand during the wait has already cleared decisions_, and a second one
      // must not be stored.
      if (decisions_) onDecisionConfirmed(chosen);  // as the send button would
    }));
  }
}

// Makes the decision the list reports the bar's candidate, so that confirming in the bar leads to
// onDecisionConfirmed().
void Chat::onDecisionShown(const NodePtr& decision) {
  if (!bottom_) return;
  bottom_->setDecisionMode(
      decision, lifetime.wrap([this](const NodePtr& chosen) { onDecisionConfirmed(chosen); }));
}

void Chat::onDecisionConfirmed(const NodePtr& decision) {
  std::shared_ptr<DecisionList> group = decisions_;
  if (group) group->decisionFinished();
  NodesModel* nodes = chat_.nodesModel();
  NodePtr current;
  if (nodes && decision) {
    // The choice is looked up by id among the nodes offered now, because the story may have moved
    // on since the list was built. Without a match nothing is stored and no answer appears.
    for (const NodePtr& node : nodes->currentNodes()) {
      if (node->id == decision->id) current = node;
    }
  }
  if (!current) {
    app.log(fw::str("Chat: the decision ", decision ? decision->id : -1,
                    " is no longer offered; the choice changes nothing"),
            fw::LogLevel::Warning);
    return;
  }
  nodes->answerDecision(current);  // stored at once, so a restart goes on from the answer
  if (group) {
    // Cleared at once so that the next node in loadMessage() does not treat this group as still
    // open. The tween works on a raw pointer; the completion callback's copy of group keeps the
    // object alive for it.
    decisions_.reset();
    // The answered list stays in the list, invisible, under the answer that takes its place.
    app.juggler().add(
        fw::Tween(this, 0.2)
            .animate(group.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
            .onComplete([group] { group->setTouchable(false); })
            .setGuard(lifetime));
  }
  later(DELAY_ANSWER, [this, current] { addUserMessage(current, true); });
}

void Chat::addUserMessage(const NodePtr& node, bool sound) {
  // Whole seconds that the message entry receives as its delay; the story follows one second
  // later. A value of 3 gives the entry 3.0 and calls continueAfter() after 4 seconds.
  const int64_t readDelay = randomRange(1, 4);
  if (IPlayObserver* observer = chat_.playObserver()) {
    observer->answerShown(app.transl(node->text("text_id")));
  }
  addEntry(
      std::make_shared<ChatMessageUser>(chat_, node, sound, true, static_cast<double>(readDelay)),
      getCurrentGap("textuser"));
  if (chatList_) chatList_->scrollToEnd(false, SCROLL_SPEED);
  later(static_cast<double>(readDelay + 1), [this, node] { continueAfter(node); });
}

// --- Pictures and the name -------------------------------------------------------------------

void Chat::setPicture() {
  const float gap = getCurrentGap("image");
  NodePtr first = firstCurrent();
  // This path does not go through loadMessage(), so it makes its own check for repeats, and a node
  // delivered twice is not waited for twice.
  if (!first || !firstShowing(first)) return;
  checkDay(first);
  if (IPlayObserver* observer = chat_.playObserver()) observer->nodeShown(first);
  auto picture = std::make_shared<ChatPicture>(chat_, first, true);
  // Once: a picture reports its arrival a single time, and the story goes on from it.
  auto listener = std::make_shared<fw::EventDispatcher::ListenerId>(0);
  *listener = picture->addEventListener(
      ChatPicture::EVENT_PICTUREREADY, lifetime.wrap([this, first, listener](fw::Event& e) {
        // The id exists only once addEventListener() has returned, after this lambda was made, so
        // both share it through the pointer.
        e.currentTarget->removeEventListener(ChatPicture::EVENT_PICTUREREADY, *listener);
        continueAfter(first);
      }));
  // Added after the listener is attached, so a picture that reports at once is still heard.
  addEntry(picture, gap);
  if (chatList_) chatList_->scrollToEnd(false, SCROLL_SPEED);
}

void Chat::setInput() {
  // Set directly because no list entry is made here; the next entry of another kind then gets the
  // wide gap.
  latest_ = "input";
  if (!bottom_) return;
  bottom_->setInputMode(firstCurrent(),
                        lifetime.wrap([this](const std::string& name) { onNameEntered(name); }));
  if (IPlayObserver* observer = chat_.playObserver();
      observer && observer->playing() && !observer->stopsAt("input")) {
    const NodePtr asked = firstCurrent();
    observer->after(IPlayObserver::READ_MS, lifetime.wrap([this, observer, asked] {
      // If the story has reached another node during the wait, the automatic name would belong to
      // the wrong question.
      if (firstCurrent() != asked) return;
      onNameEntered(Config::capitaliseWords(observer->nextInput()));  // typed and sent
    }));
  }
}

void Chat::onNameEntered(const std::string& name) {
  NodePtr first = firstCurrent();
  if (!first) return;
  VariablesModel* variables = chat_.variablesModel();
  VariablePtr variable =
      variables ? variables->getVariableById(first->field("variable_id")) : nullptr;
  // Leaves input mode before anything is saved. handleKey() submits only in "input" mode, so
  // another Enter does not send the name again.
  if (bottom_) bottom_->setMode("writing_standby", {{"node_id", first->id}});
  if (!variable) {
    app.log(fw::str("Chat: input node ", first->id, " names the variable ",
                    first->field("variable_id").dump(),
                    ", which does not exist; the name is not "
                    "kept and the story goes on"),
            fw::LogLevel::Error);
    later(DELAY_ANSWER, [this, first] { continueAfter(first); });
    return;
  }
  variable->value = name;
  // The story continues from the save's callback, so the following nodes are not started before
  // the save has reported back.
  variables->saveVariable(variable, lifetime.wrap([this, first] {
    later(DELAY_ANSWER, [this, first] { continueAfter(first); });
  }));
}

// --- Keys ------------------------------------------------------------------------------------

bool Chat::handleKey(fw::KeyEvent& key) {
  // Returns true when the key was used here and false when it is left to others. Before the view
  // is built and after it is dropped, nothing is taken.
  if (key.type != fw::KeyEvent::KEY_DOWN || !bottom_ || !chatList_) return false;
  // A focused field (the name) edits with its own keys; only the page keys still scroll.
  const bool typing = stage() && stage()->focus();
  if (typing && key.key != fw::Key::PageUp && key.key != fw::Key::PageDown) return false;
  switch (key.key) {
    case fw::Key::Enter:
      if (key.repeat) return false;  // a held key sends once
      if (bottom_->mode() == "decision" && bottom_->candidate()) {
        bottom_->confirmDecision();
        return true;
      }
      if (bottom_->mode() == "input") {
        bottom_->submitName();
        return true;
      }
      return false;
    case fw::Key::Left:
    case fw::Key::Right: {
      // Only the offer on show pages; a list still waiting to be placed does not.
      if (!decisions_ || !decisions_->parent() || decisions_->isFinished()) return false;
      const int step = key.key == fw::Key::Left ? -1 : 1;
      const int count = static_cast<int>(decisions_->decisions().size());
      // Must stay ahead of the clamp: with a count of 0 the upper bound would be -1, below the
      // lower one, which std::clamp does not allow.
      if (count == 0) return false;
      // A negative index, meaning nothing is selected, counts as 0, and the ends do not wrap. With
      // three decisions, Right goes from -1 to 1 and stays at 2 from 2, while Left from 0 stays at
      // 0.
      const int next = std::clamp(std::max(decisions_->currentIndex(), 0) + step, 0, count - 1);
      decisions_->setSelected(next);
      return true;
    }
    case fw::Key::PageUp:
      chatList_->scrollPage(-1);
      return true;
    case fw::Key::PageDown:
      chatList_->scrollPage(1);
      return true;
    case fw::Key::Home:
      chatList_->scrollToStart();
      return true;
    case fw::Key::End:
      chatList_->scrollToEnd(true, SCROLL_SPEED);
      return true;
    default:
      return false;
  }
}

// --- The rest of IChatView -------------------------------------------------------------------

// --- Backgrounds -----------------------------------------------------------------------------

void Chat::setCurrentBg() {
  // A chat type other than the default overrides the stored setting and switches without a fade.
  // For the default type the name comes from current_bg, with an empty or missing value read as
  // "default". The first background appears directly; a change from one to another is cross-faded.
  ChatTypePtr look = chat_.activeChatType();
  if (look && !look->isDefault()) {
    // Every other chat type has its one still background.
    if (!alternativebg_ || alternativebg_->current_bg() != "bg01") {
      dropBackgrounds();
      alternativebg_ = std::make_shared<AlternativeBg>(chat_, "bg01");
      showBackground(alternativebg_);
    }
    setBgPosition();
    return;
  }
  SettingsModel* settings = chat_.settingsModel();
  std::string name = settings ? settings->getSettingText("current_bg") : "";
  if (name.empty()) name = "default";
  if ((defaultbg_ && name == "default") ||
      (alternativebg_ && alternativebg_->current_bg() == name)) {
    return;  // already shown
  }
  if (name == "default") {
    auto bg = std::make_shared<DefaultBg>(chat_);
    if (alternativebg_) {
      crossFadeBackground(bg);
    } else {
      defaultbg_ = bg;
      showBackground(bg);
    }
  } else {
    auto bg = std::make_shared<AlternativeBg>(chat_, name);
    if (defaultbg_ || alternativebg_) {
      crossFadeBackground(bg);
    } else {
      alternativebg_ = bg;
      showBackground(bg);
    }
  }
  // A new background has no position of its own yet, so this follows each change, including a
  // cross-fade in progress.
  setBgPosition();
}

// A later background takes the same index and pushes the earlier one up, so during a cross-fade
// the incoming picture lies under the outgoing one.
void Chat::showBackground(const std::shared_ptr<BackgroundView>& bg) {
  // Directly above the invisible base layer, behind everything else of the chat.
  addChildAt(bg, std::min(1, numChildren()));
}

// The incoming background waits in one of the two next members while the current ones still name
// the outgoing one; finishBackgroundFade() makes the exchange.
void Chat::crossFadeBackground(const std::shared_ptr<BackgroundView>& incoming) {
  finishBackgroundFade();  // one cross-fade at a time: a running one ends where it was going
  incoming->setAlpha(0);
  if (auto bg = std::dynamic_pointer_cast<DefaultBg>(incoming)) {
    defaultbg_next_ = bg;
  } else {
    alternativebg_next_ = std::static_pointer_cast<AlternativeBg>(incoming);
  }
  showBackground(incoming);
  std::shared_ptr<BackgroundView> outgoing = defaultbg_;
  if (!outgoing) outgoing = alternativebg_;
  fw::Tween fade(this, TRANSITION_BG_IN);
  fade.animate(incoming.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1);
  if (outgoing) {
    fade.animate(outgoing.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0);
  }
  fade.onComplete(lifetime.wrap([this] {
        // Zeroed first so that finishBackgroundFade() does not remove the tween that is just
        // completing.
        bgFade_ = 0;
        finishBackgroundFade();
      }))
      .setGuard(lifetime);
  bgFade_ = app.juggler().add(std::move(fade));
}

// Serves both the normal end of a fade and one cut short by the next; without an incoming
// background it does nothing. Since one next member is set and the other is null, moving both also
// clears the outgoing kind: from the default to a named picture, defaultbg_ becomes null and
// alternativebg_ holds the new one.
void Chat::finishBackgroundFade() {
  if (!defaultbg_next_ && !alternativebg_next_) return;
  if (bgFade_) app.juggler().remove(bgFade_);
  bgFade_ = 0;
  for (const std::shared_ptr<BackgroundView> old :
       {std::static_pointer_cast<BackgroundView>(defaultbg_),
        std::static_pointer_cast<BackgroundView>(alternativebg_)}) {
    if (old) removeChild(old);
  }
  defaultbg_ = std::move(defaultbg_next_);
  alternativebg_ = std::move(alternativebg_next_);
  defaultbg_next_.reset();
  alternativebg_next_.reset();
  // A fade cut short leaves the picture half transparent, so full opacity is set explicitly.
  if (defaultbg_) defaultbg_->setAlpha(1);
  if (alternativebg_) alternativebg_->setAlpha(1);
  // The new picture ends in its plain light, whatever the story had darkened before.
  setBgBrightness(0);
}

// Removes current and incoming backgrounds without the brightness reset that ends a fade, so the
// stored setting is untouched. The tween goes first because it holds raw pointers to them.
void Chat::dropBackgrounds() {
  if (bgFade_) app.juggler().remove(bgFade_);
  bgFade_ = 0;
  for (const std::shared_ptr<BackgroundView> bg :
       {std::static_pointer_cast<BackgroundView>(defaultbg_),
        std::static_pointer_cast<BackgroundView>(alternativebg_),
        std::static_pointer_cast<BackgroundView>(defaultbg_next_),
        std::static_pointer_cast<BackgroundView>(alternativebg_next_)}) {
    if (bg && bg->parent() == this) removeChild(bg);
  }
  defaultbg_.reset();
  alternativebg_.reset();
  defaultbg_next_.reset();
  alternativebg_next_.reset();
}

void Chat::applyTextSize() {
  if (bottom_) bottom_->applyTextSize();
  if (chatList_) chatList_->reflow();
  // The start screen may be of another class, in which case the cast gives null and it is left
  // alone.
  if (auto* start = dynamic_cast<VedraStart*>(startScreen_.get())) start->applyTextSize();
}

void Chat::fitToBottomBar() {
  if (!bottom_ || !stage()) return;
  const float sy = static_cast<float>(app.stageScaleY());
  const float height = stage()->stageHeight();
  bottom_->setY(height - bottom_->barHeight());
  const float header = static_cast<float>(chat_.headerHeight());
  if (chatList_) chatList_->setViewHeight(height - header - bottom_->barHeight() + 13);
  if (buttonTop_) {
    // The button stays at 900 scaled units unless the bar rises too far. At scale 1 with a button
    // 60 high, a bar at 1046 allows 976, so 900 holds; a bar at 936 allows 866, and the button
    // moves up to that.
    buttonTop_->setY(std::min(900 * sy, bottom_->y() - buttonTop_->height() - 10 * sy));
  }
}

void Chat::setBgPosition() {
  if (!bottom_ || !stage()) return;
  // Zero when the stage is exactly as tall as the scaled sum. A stage 100 taller gives 100 and one
  // 100 shorter gives -100, so the difference falls at the top edge and the picture keeps its
  // place relative to the bottom.
  const float top =
      stage()->stageHeight() - static_cast<float>((1136 + ChatBottom::HEIGHT) * app.stageScaleY());
  for (const std::shared_ptr<BackgroundView> bg :
       {std::static_pointer_cast<BackgroundView>(defaultbg_),
        std::static_pointer_cast<BackgroundView>(alternativebg_),
        std::static_pointer_cast<BackgroundView>(defaultbg_next_),
        std::static_pointer_cast<BackgroundView>(alternativebg_next_)}) {
    if (bg) bg->setY(top);
  }
}

// Acts on the current background, not on one still fading in, and stores the value in the settings
// even when no background exists.
void Chat::setBgBrightness(double brightness) {
  if (defaultbg_) {
    defaultbg_->setBrightness(brightness);
  } else if (alternativebg_) {
    alternativebg_->setBrightness(brightness);
  }
  if (SettingsModel* settings = chat_.settingsModel()) {
    settings->setSetting("bg_brightness", brightness);
  }
}

void Chat::stopBackgroundAnimations() {
  if (defaultbg_) defaultbg_->stopAnimations();
}

void Chat::fadeTo(double alpha, double seconds, std::function<void()> done) {
  // Two fades would both write the view's alpha, so the earlier one is removed first.
  app.juggler().remove(storyFade_);
  storyFade_ = 0;
  if (seconds <= 0) {
    setAlpha(static_cast<float>(alpha));
    // Posted rather than called, so the callback runs after fadeTo() has returned, as it does with
    // a timed fade.
    if (done) app.loop().post(lifetime.wrap(std::move(done)));
    return;
  }
  fw::Tween tween(this, seconds);
  tween
      .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha,
               static_cast<float>(alpha))
      .setGuard(lifetime);
  if (done) tween.onComplete(lifetime.wrap(std::move(done)));
  storyFade_ = app.juggler().add(std::move(tween));
}

IChatView::ListPosition Chat::listPosition() const {
  ListPosition position;
  if (!chatList_) return position;
  position.left = chatList_->x();
  position.top = chatList_->y();
  if (const auto& scroller = chatList_->scrollContent()) {
    position.scrollY = scroller->verticalScrollPosition();
  }
  return position;
}

// Stops the tweens owned by this view and cuts off wrapped callbacks, including pending delays.
// The parts themselves remain.
void Chat::stopAnimations() {
  app.juggler().removeTweens(this);
  lifetime.reset();
}

// Stops movement before releasing anything, as tweens hold raw pointers to the parts. Afterwards
// the part pointers are null, which the methods above test before using them.
void Chat::dispose() {
  stopAnimations();
  dropBackgrounds();
  decisions_.reset();
  startScreen_.reset();
  // The parts leave with their own clean-up; the view stays where App put it until App drops it.
  removeChildren();
  bottom_.reset();
  chatList_.reset();
  buttonTop_.reset();
}

// --- Helpers ---------------------------------------------------------------------------------

bool Chat::firstShowing(const NodePtr& node) {
  // Decisions bypass the record. For other nodes the check also makes the entry, so each showing
  // may ask just once: id 7 at step 3 passes, the same step and time stamp again is refused, and
  // id 7 at step 9 passes.
  if (node->is(Node::DECISION)) return true;  // a set is shown as one list, answered once
  // Each pass of the story over a node has its own step number (a loop) or time stamp (a
  // rewound chapter): those show it again, a repeated delivery does not.
  if (shown_.insert({node->id, node->sort, node->date_start}).second) return true;
  app.log(fw::str("Chat: node ", node->id, " of step ", node->sort, " is shown already"),
          fw::LogLevel::Warning);
  return false;
}

NodePtr Chat::firstCurrent() const {
  NodesModel* nodes = chat_.nodesModel();
  // Null without a model or with no current nodes; callers test for it or pass it to
  // continueAfter(), which ignores null.
  return nodes && !nodes->currentNodes().empty() ? nodes->currentNodes().front() : nullptr;
}

void Chat::continueAfter(const NodePtr& node) {
  if (!node) return;
  if (ChatController* controller = chat_.chatController()) controller->continueAfter(node);
}

// Wrapping ties the call to lifetime, so callbacks may use this and the member pointers without
// outliving a reset. Members can still change during the wait, which is why the callers test them
// again.
void Chat::later(double seconds, std::function<void()> fn) {
  app.juggler().delayCall(lifetime.wrap(std::move(fn)), seconds, this);
}

}  // namespace vedra
