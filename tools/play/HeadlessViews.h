#pragma once
// Every view the chat controller talks to, without drawing anything: the chat view, its bottom
// bar, the header, the popup and the sounds. They keep a record of each call, write one
// transcript line per node the player would see, and carry the story on with the timings of the
// real views (a decision list placed after 1 s, the answer 0.2 s after the choice and the next
// node 1 to 4 s + 1 s later, a picture after its loading time, a name saved and 0.2 s later the
// next node...). Decisions, names and popups are answered by the policies below. UI thread only.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "control/IChatBottom.h"
#include "control/IChatSounds.h"
#include "control/IChatView.h"
#include "control/IHeader.h"
#include "control/IPopup.h"
#include "framework/core/Lifetime.h"
#include "model/Node.h"

namespace vedra {
class ChatController;
class StoryHost;
}  // namespace vedra

namespace vedra::play {

class HeadlessViews : public IChatView,
                      public IChatBottom,
                      public IHeader,
                      public IPopup,
                      public IChatSounds {
 public:
  static constexpr int64_t DELAY_DECISION_MS = 1000;
  static constexpr int64_t DELAY_ANSWER_MS = 200;

  // Which of the offered decisions the player takes (an index into them).
  using DecisionPolicy = std::function<size_t(const NodeList& decisions)>;
  // The popup's answer: yes or no.
  using PopupPolicy = std::function<bool(const std::string& title, const std::string& mode)>;

  struct Line {
    int64_t epochMs = 0;
    // "left" (the contact), "right" (the player), "screen" (overlays); lines that show no node:
    // "skip" (the bar's skip offer), "popup" (the app's questions), "restart" (chapter 29)
    std::string side;
    std::string text;
  };

  // Lines go to transcript, which outlives the views (a reload makes new ones).
  HeadlessViews(StoryHost& host, ChatController& controller, std::vector<Line>& transcript);

  // --- What the player does (defaults: the first decision, the name "Alex", popups closed with
  // yes for information and no for questions, a skip offer included).
  DecisionPolicy chooseDecision = [](const NodeList&) { return size_t{0}; };
  std::string typedName = "Alex";
  // What the player types into the next name or code field; typedName when not set.
  std::function<std::string()> nextInput;
  PopupPolicy answerPopup = [](const std::string&, const std::string& mode) {
    return mode != "choice";
  };
  int64_t popupReadMs = 1000;  // how long the player takes to answer a popup
  // Also transcribe the bar's skip offers and the app's questions, as lines of their own kinds
  // ("skip", "popup"); the play tool shows them, a comparison with the chat's lines leaves them.
  bool transcribeOffers = false;
  // The seed of the answers' read delays; each answer draws from it and its node's id, so a
  // play gives the same times however often it is interrupted.
  void seed(uint64_t value) { seed_ = value; }

  // --- The record.
  const std::vector<Line>& transcript() const { return transcript_; }
  // Every call, one short line each ("setMode busy 12", "loadMessage 12 silent", ...).
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  // The nodes the rebuilt history showed, in order.
  const std::vector<int64_t>& history() const { return history_; }
  const std::string& mode() const { return mode_; }
  // True while the views take the rebuilt history (nothing is transcribed).
  bool rebuilding = false;
  void showHistory(const NodeList& nodes);
  // Adds a line from the outside (overlays the application shows).
  void addLine(const std::string& side, const std::string& text);

  // --- IChatView
  IChatBottom* bottom() override { return this; }
  void loadMessage(const NodePtr& node, bool sound, double delaySeconds) override;
  void setDecision(bool inPast) override;
  void setPicture() override;
  void setInput() override;
  void setCurrentBg() override;
  void setBgBrightness(double brightness) override;
  std::string latestMessageType() const override { return latest_; }
  void fadeTo(double alpha, double seconds, std::function<void()> done) override;
  ListPosition listPosition() const override { return {}; }
  void stopBackgroundAnimations() override { record("stopBackgroundAnimations"); }
  void stopAnimations() override;
  void dispose() override;

  // --- IChatBottom
  void setMode(const std::string& mode, const nlohmann::json& payload) override;

  // --- IHeader
  void setStatus(const std::string& text, bool busy) override;
  void setBatteryState(const std::string& state) override;
  void fadeTo(double alpha, double seconds) override;

  // --- IPopup
  void show(const std::string& text, const std::string& title, const std::string& mode,
            std::function<void(bool yes)> answer) override;
  uint64_t currentQuestion() const override { return popupOpen_ ? question_ : 0; }
  void withdraw(uint64_t question) override;

  // --- IChatSounds
  void playChatSound(const NodePtr& node, std::function<void()> played) override;
  void fadeoutChatSounds(const NodePtr& node, std::function<void()> done) override;
  void removeAllSounds() override { record("removeAllSounds"); }
  void switchMusic(double fadeInSeconds, double fadeOutSeconds) override;

 private:
  void record(std::string call);
  std::string textOf(const NodePtr& node, const std::string& field) const;
  NodePtr firstCurrent() const;
  void after(int64_t ms, std::function<void()> fn);
  void continueAfterFirst();
  void answer(const NodePtr& decision);
  void addUserMessage(const NodePtr& decision);
  void openOverlay(const NodePtr& node, int64_t showMs);
  void offerSkip(int64_t nodeId);

  StoryHost& host_;
  ChatController& controller_;
  std::vector<Line>& transcript_;
  std::vector<std::string> calls_;
  std::vector<int64_t> history_;
  std::string latest_;  // the kind of the last entry placed
  std::string mode_ = "none";
  int64_t busyNodeId_ = -1;  // the bar ignores a repeated "busy" for the same node
  uint64_t seed_ = 1;
  bool disposed_ = false;
  uint64_t question_ = 0;  // the popup's question; a new one replaces it unanswered
  bool popupOpen_ = false;
  fw::Lifetime lifetime_;  // the views' own waits die with them
};

}  // namespace vedra::play
