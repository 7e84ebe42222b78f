#pragma once
// The chat screen, the one view in which the story is told. When it is first displayed it
// builds the bottom bar, the list of entries and the scroll-to-bottom button, registers with the
// chat controller and rebuilds the conversation from the finished nodes; then the controller
// hands it the story node by node. The view turns each node into a list entry (or opens its
// overlay), switches the bottom bar into the mode the node needs, and carries the player's
// answers back into the story: the chosen decision, the typed name, a received picture, a closed
// overlay, the social choice. UI thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "control/IChatView.h"
#include "framework/display/KeyEvent.h"
#include "view/ChatHost.h"
#include "view/MainView.h"

namespace vedra {

class AlternativeBg;
class App;
class BackgroundView;
class ButtonTop;
class DefaultBg;
class ChatBottom;
class ChatList;
class ChatListEntry;
class DecisionList;

class Chat : public MainView, public IChatView {
 public:
  static constexpr float GAP_SAMETYPE = 8;  // above an entry of the same kind (stage units)
  static constexpr float GAP_NEWTYPE = 30;  // above an entry of another kind
  static constexpr double DELAY_DECISION = 1;
  static constexpr double DELAY_ANSWER = 0.2;
  static constexpr double DELAY_SOCIAL = 1;
  static constexpr double DELAY_SERIES = 1.5;  // the series thumbnail joins behind its overlay
  static constexpr double LIST_FADE_IN = 0.5;
  static constexpr double UPDATE_CHECK_DELAY = 1;  // after the list is first ready
  static constexpr double SCROLL_SPEED = 0.4;
  static constexpr double TRANSITION_BG_OUT = 1.5;  // s, the background cross-fade
  static constexpr double TRANSITION_BG_IN = 1.5;
  static constexpr const char* CHAT_IS_READY = "chatIsReady";

  explicit Chat(ChatHost& host);
  // Through an adapter, for an App that does not implement ChatHost itself.
  explicit Chat(App& app);
  ~Chat() override;

  // The chat's own keys; the app's key routing hands it every key that the popup, an overlay
  // or the menu did not take: Enter sends the decision or the name, Left/Right page the
  // decisions, PageUp/PageDown/Home/End scroll. True when the chat took the key.
  virtual bool handleKey(fw::KeyEvent& event);

  // --- IChatView
  IChatBottom* bottom() override;
  void loadMessage(const NodePtr& node, bool sound = true, double delaySeconds = 0) override;
  void setDecision(bool inPast = false) override;
  void setPicture() override;
  void setInput() override;
  // Shows the background the setting `current_bg` names (cross-fading from the one shown).
  void setCurrentBg() override;
  // Eases the shown background to the brightness and stores it for later backgrounds.
  void setBgBrightness(double brightness) override;
  std::string latestMessageType() const override { return latest_; }
  void fadeTo(double alpha, double seconds, std::function<void()> done) override;
  ListPosition listPosition() const override;
  void stopBackgroundAnimations() override;
  void stopAnimations() override;
  void dispose() override;

  // Rebuilds the conversation from the finished nodes and resumes the story.
  void getFinishedMessages();
  // Shows the player's answer to a decision; the story goes on 1 s after its read tick.
  void addUserMessage(const NodePtr& node, bool sound = true);
  // The status line, the list's fade-in and CHAT_IS_READY.
  void chatIsReady();
  // Puts every background (shown or coming in) on the bottom bar's top edge.
  void setBgPosition();

  // The parts (null before the view is built and after it left the display).
  const std::shared_ptr<ChatBottom>& bottomBar() const { return bottom_; }
  const std::shared_ptr<ChatList>& chatList() const { return chatList_; }
  const std::shared_ptr<ButtonTop>& buttonTop() const { return buttonTop_; }
  const std::shared_ptr<DecisionList>& currentDecisionList() const { return decisions_; }
  const std::string& latestDay() const { return latestDay_; }
  const std::shared_ptr<fw::DisplayObject>& startScreen() const { return startScreen_; }
  // The background shown and the one cross-fading in; at most one of each pair is set.
  const std::shared_ptr<DefaultBg>& defaultbg() const { return defaultbg_; }
  const std::shared_ptr<AlternativeBg>& alternativebg() const { return alternativebg_; }
  const std::shared_ptr<DefaultBg>& defaultbgNext() const { return defaultbg_next_; }
  const std::shared_ptr<AlternativeBg>& alternativebgNext() const { return alternativebg_next_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void showHistory(const NodeList& history);
  // The gap above an entry of this kind; the kind becomes the latest.
  float getCurrentGap(const std::string& kind);
  void checkDay(const NodePtr& node);
  void addEntry(const std::shared_ptr<ChatListEntry>& entry, float gap);
  void showNode(const NodePtr& node, bool sound, double delaySeconds, float gap);
  void showOverlay(const NodePtr& node, const std::shared_ptr<ChatListEntry>& thumbnail);
  void showSocial(bool sound);
  void placeDecisions(const std::shared_ptr<DecisionList>& group);
  std::shared_ptr<DecisionList> makeDecisionList(bool sound);
  void onDecisionShown(const NodePtr& decision);
  void onDecisionConfirmed(const NodePtr& decision);
  void onNameEntered(const std::string& name);
  NodePtr firstCurrent() const;
  // False when the node, in this step, is in the list already.
  bool firstShowing(const NodePtr& node);
  // The walk goes on after node; the result reaches the chat controller.
  void continueAfter(const NodePtr& node);
  // Runs fn after seconds on the animation clock, unless the view is gone or dropped by then.
  void later(double seconds, std::function<void()> fn);
  void showBackground(const std::shared_ptr<BackgroundView>& bg);
  void crossFadeBackground(const std::shared_ptr<BackgroundView>& incoming);
  void finishBackgroundFade();
  void dropBackgrounds();
  // The player changed the text size: the bar and the list re-measure what they show.
  void applyTextSize();
  // The bottom bar's height changed: it, the list above it and the top button make room.
  void fitToBottomBar();

  std::unique_ptr<ChatHost> ownHost_;  // the adapter, when made for an App
  ChatHost& chat_;
  std::shared_ptr<ChatBottom> bottom_;
  std::shared_ptr<ChatList> chatList_;
  std::shared_ptr<ButtonTop> buttonTop_;
  std::shared_ptr<DecisionList> decisions_;         // being collected or on show
  std::shared_ptr<fw::DisplayObject> startScreen_;  // until the conversation is rebuilt
  std::string latest_;                              // the kind of the last thing placed
  std::string latestDay_;                           // the label of the last day separator
  bool updateCheckStarted_ = false;                 // the list was ready once
  std::shared_ptr<DefaultBg> defaultbg_;
  std::shared_ptr<AlternativeBg> alternativebg_;
  std::shared_ptr<DefaultBg> defaultbg_next_;
  std::shared_ptr<AlternativeBg> alternativebg_next_;
  uint64_t bgFade_ = 0;  // the cross-fade's tween on the app's juggler
  // The story's fade of the whole chat: the only tween fadeTo may replace. Everything else aimed
  // at the chat (the list's fade-in, the answer's delayed call) must run on beside it.
  uint64_t storyFade_ = 0;
  // Node id, step and time stamp of every entry placed.
  std::set<std::tuple<int64_t, int64_t, int64_t>> shown_;
  bool rebuilding_ = false;  // the history is being placed again
  fw::EventDispatcher* appEvents_ = nullptr;  // where the text size change is heard
  uint64_t textSizeListener_ = 0;
};

}  // namespace vedra
