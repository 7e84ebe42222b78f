/*
 * Takes the controller's calls in place of the drawn chat, bar, header, popup and sounds, and
 * plays the reader's part. The calls are noted as short texts, and those that would put something
 * on screen also add a line to the shared transcript. Steps that take time are armed on the host's
 * event loop through one helper tied to the views' lifetime, and their callbacks hand a node back
 * to the controller, which then brings the next one. Decisions, typed names and popup answers come
 * from the policy members, so these have to be set before the controller starts calling.
 */
#include "HeadlessViews.h"

#include <algorithm>
#include <cstdio>

#include "Config.h"
#include "control/ChatController.h"
#include "model/LanguageModel.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "model/StoryHost.h"
#include "model/Values.h"
#include "model/VariablesModel.h"

namespace vedra::play {

HeadlessViews::HeadlessViews(StoryHost& host, ChatController& controller,
                             std::vector<Line>& transcript)
    : host_(host), controller_(controller), transcript_(transcript) {}

void HeadlessViews::record(std::string call) {
  calls_.push_back(std::move(call));
}

void HeadlessViews::addLine(const std::string& side, const std::string& text) {
  transcript_.push_back({host_.loop().clock().epochMs(), side, text});
}

std::string HeadlessViews::textOf(const NodePtr& node, const std::string& field) const {
  LanguageModel* lang = host_.langModel();
  const std::string id = node->text(field);
  return lang ? lang->getLang(id) : id;
}

// Null when the nodes model is gone or no node is current, so callers have to test the result
// before using it.
NodePtr HeadlessViews::firstCurrent() const {
  NodesModel* nodes = host_.nodesModel();
  return nodes && !nodes->currentNodes().empty() ? nodes->currentNodes().front() : nullptr;
}

// Every wait of the views passes through here. The wrap ties the callback to lifetime_, so
// resetting that cuts off the waits still pending, and a callback may use this without checking
// that the views still exist.
void HeadlessViews::after(int64_t ms, std::function<void()> fn) {
  host_.loop().setTimeout(ms, lifetime_.wrap(std::move(fn)));
}

// Looks up the current node when it runs, not when the wait was armed. If the story has moved on
// or been rewound meanwhile, it continues from where the story now stands, and with no current
// node it does nothing.
void HeadlessViews::continueAfterFirst() {
  if (NodePtr first = firstCurrent()) controller_.continueAfter(first);
}

// While the flag is up, loadMessage notes the call and the node's id and returns before the part
// that writes lines and arms timers. Old nodes are thus neither transcribed a second time nor able
// to push the story on.
void HeadlessViews::showHistory(const NodeList& nodes) {
  rebuilding = true;
  for (const NodePtr& node : nodes) loadMessage(node, false, 0);
  rebuilding = false;
}

void HeadlessViews::loadMessage(const NodePtr& node, bool sound, double delaySeconds) {
  if (disposed_ || !node) return;
  record("loadMessage " + std::to_string(node->id) + " " + node->type +
         (sound ? " sound" : " silent") +
         (delaySeconds > 0 ? " delay " + Values::toText(Values::fromNumber(delaySeconds)) : ""));
  // Set before the rebuilding check, so latestMessageType() is right after a history has been
  // replayed too.
  latest_ = node->type;
  if (rebuilding) {
    history_.push_back(node->id);
    return;
  }
  const std::string& type = node->type;
  if (type == Node::TEXT || type == Node::START) {
    addLine(type == Node::TEXT ? "left" : "screen", textOf(node, "text_id"));
  } else if (type == Node::TEXTUSER) {
    addLine("right", textOf(node, "text_id"));
  } else if (type == Node::IMAGE) {
    addLine(node->text("side").empty() || node->text("side") == "left" ? "left" : "right",
            "[picture " + node->text("filename") + "]");
  } else if (type == Node::PICTURESERIES) {
    addLine("screen", "[picture series " + node->text("prefix") + "]");
    // A finished series still gets its line but no overlay wait, so it doesn't continue the story
    // again.
    if (node->hasStatus(Node::OPEN)) openOverlay(node, 3000);
  } else if (type == Node::SCHREIBMASCHINE) {
    const std::string page = textOf(node, "text_id");
    addLine("screen", page);
    // The overlay stays for one perCharacter for each byte of the page plus two seconds of
    // reading. A page of 100 bytes at 0.05 s gives 5000 + 2000 = 7000 ms.
    const double perCharacter = node->seconds("text_speed");
    if (node->hasStatus(Node::OPEN)) {
      openOverlay(
          node,
          static_cast<int64_t>(static_cast<double>(page.size()) * perCharacter * 1000) + 2000);
    }
  } else if (type == Node::SOCIAL) {
    // Counts as a decision at once, a second before its line is written. The two waits are nested,
    // so the line comes after 1 s and the story goes on after 2 s.
    latest_ = "decision";
    after(DELAY_DECISION_MS, [this, node] {
      addLine("screen", "[share or rate]");
      setMode("social", nlohmann::json::object());
      after(DELAY_DECISION_MS, [this, node] { controller_.continueAfter(node); });
    });
  } else if (type == Node::PAYMENT) {
    // Writes no line and waits for nothing: the controller is called back from inside this call.
    continueAfterFirst();
  }
}

// The status is read again when the time is up. If the node has left the open state by then,
// something else has already dealt with it and the story must not be continued twice.
void HeadlessViews::openOverlay(const NodePtr& node, int64_t showMs) {
  after(showMs, [this, node] {
    if (node->hasStatus(Node::OPEN)) continueAfterFirst();
  });
}

void HeadlessViews::setDecision(bool inPast) {
  if (disposed_) return;
  record("setDecision");
  NodesModel* nodes = host_.nodesModel();
  if (!nodes) return;
  // A copy of the list, so the policy chooses from what was offered at the time of the call even
  // if the model's list changes during the delay. answer() then checks the pick against the live
  // list.
  const NodeList decisions = nodes->currentNodes();
  after(inPast ? 0 : DELAY_DECISION_MS, [this, decisions] {
    latest_ = "decision";
    setMode("decision", {{"node_id", -1}});
    if (decisions.empty()) return;
    size_t pick = chooseDecision(decisions);
    // An index past the end falls back to the first decision, so a policy can't make the lookup
    // below read outside the list.
    if (pick >= decisions.size()) pick = 0;
    answer(decisions[pick]);
  });
}

void HeadlessViews::answer(const NodePtr& decision) {
  NodesModel* nodes = host_.nodesModel();
  if (!nodes) return;
  bool current = false;
  // Compares node pointers, not ids, so the decision has to be the very object the model holds as
  // current.
  for (const NodePtr& node : nodes->currentNodes()) current |= node == decision;
  if (!current) return;  // no longer offered: nothing changes
  nodes->answerDecision(decision);
  after(DELAY_ANSWER_MS, [this, decision] { addUserMessage(decision); });
}

void HeadlessViews::addUserMessage(const NodePtr& decision) {
  // A fresh generator for each answer makes the delay depend on nothing but the seed and the node,
  // not on how many answers came before. With seed 1 and node 12 it starts from 1,000,015; drawing
  // 3 from it would mean a wait of (3 + 1) * 1000 = 4000 ms.
  std::mt19937_64 draw(seed_ * 1'000'003 + static_cast<uint64_t>(decision->id));
  const int64_t readAfter = std::uniform_int_distribution<int64_t>(1, 4)(draw);
  latest_ = "textuser";
  record("addUserMessage " + std::to_string(decision->id));
  addLine("right", textOf(decision, "text_id"));
  after((readAfter + 1) * 1000, [this, decision] { controller_.continueAfter(decision); });
}

void HeadlessViews::setPicture() {
  if (disposed_) return;
  NodePtr first = firstCurrent();
  if (!first) return;
  record("setPicture " + std::to_string(first->id));
  latest_ = "image";
  addLine(first->text("side").empty() || first->text("side") == "left" ? "left" : "right",
          "[picture " + first->text("filename") + "]");
  int64_t loading = 0;
  // A picture not yet finished takes its writing delay plus 300 ms: 2.5 s gives 2800. A finished
  // one, or one without a delay, waits 0 ms, which still goes through the loop, so the controller
  // is not called from inside its own call.
  if (!first->hasStatus(Node::FINISHED) && first->seconds("delay_writing") > 0) {
    loading = static_cast<int64_t>(first->seconds("delay_writing") * 1000) + 300;
  }
  after(loading, [this] { continueAfterFirst(); });
}

void HeadlessViews::setInput() {
  if (disposed_) return;
  NodePtr first = firstCurrent();
  if (!first) return;
  record("setInput " + std::to_string(first->id));
  latest_ = "input";
  setMode("input", {{"node_id", first->id}});
  // The typed value is not a message: like the chat, the transcript shows it only where the
  // story quotes it (the code goes out as the player's own message node).
  const std::string name = Config::capitaliseWords(nextInput ? nextInput() : typedName);
  VariablesModel* variables = host_.variablesModel();
  VariablePtr variable =
      variables ? variables->getVariableById(first->field("variable_id")) : nullptr;
  setMode("writing_standby", {{"node_id", first->id}});
  // The story must not hang on a missing variable: it is logged, and play goes on after the same
  // 200 ms as with a saved name.
  if (!variable) {
    host_.log(
        fw::str("input node ", first->id, " names variable ", first->field("variable_id").dump(),
                ", which does not exist; the name is "
                "not kept"),
        fw::LogLevel::Warning);
    after(DELAY_ANSWER_MS, [this] { continueAfterFirst(); });
    return;
  }
  variable->value = name;
  // The wait begins in the save's callback, so the next node, which may quote the name, is not
  // asked for before the save has reported.
  variables->saveVariable(variable, lifetime_.wrap([this] {
    after(DELAY_ANSWER_MS, [this] { continueAfterFirst(); });
  }));
}

void HeadlessViews::setCurrentBg() {
  SettingsModel* settings = host_.settingsModel();
  record("setCurrentBg " + (settings ? settings->getSettingText("current_bg") : std::string()));
}

void HeadlessViews::setBgBrightness(double brightness) {
  record("setBgBrightness " + Values::toText(Values::fromNumber(brightness)));
  if (SettingsModel* settings = host_.settingsModel()) {
    settings->setSetting("bg_brightness", Values::fromNumber(brightness));
  }
}

// The caller's callback takes as long in simulated time as the fade would: 1.5 s becomes 1500 ms.
void HeadlessViews::fadeTo(double alpha, double seconds, std::function<void()> done) {
  record("chat fadeTo " + Values::toText(Values::fromNumber(alpha)));
  after(static_cast<int64_t>(seconds * 1000), std::move(done));
}

// Cuts off the pending waits but leaves disposed_ false, so messages, decisions, pictures and
// inputs are still accepted afterwards. dispose() refuses them.
void HeadlessViews::stopAnimations() {
  record("stopAnimations");
  lifetime_.reset();
}

void HeadlessViews::dispose() {
  record("dispose");
  disposed_ = true;
  lifetime_.reset();
}

void HeadlessViews::setMode(const std::string& mode, const nlohmann::json& payload) {
  const nlohmann::json& nodeId = Values::member(payload, "node_id");
  // A repeated "busy" for the same node ends here, before the record and the skip offer, so one
  // wait is offered once. Leaving busy sets busyNodeId_ to -1, and a later wait for that node
  // counts as new.
  if (mode == "busy" && mode_ == "busy" && Values::toInteger(nodeId, -2) == busyNodeId_) return;
  mode_ = mode;
  busyNodeId_ = mode == "busy" ? Values::toInteger(nodeId, -2) : -1;
  record("setMode " + mode + (nodeId.is_null() ? "" : " " + nodeId.dump()));
  if (mode == "busy" && transcribeOffers) offerSkip(Values::toInteger(nodeId, -1));
  if (mode != "busy" || Values::toNumber(Values::member(payload, "delay_busy")) < 30) return;
  // The first long wait of a game offers the skip by itself.
  SettingsModel* settings = host_.settingsModel();
  if (settings && settings->getSettingInt("first_skip") == 0) {
    // Stored before the controller is called, so a setMode that comes back from that call finds
    // the offer already made.
    settings->setSetting("first_skip", 1);
    controller_.skipCurrentDelay(false, true);
  }
}

void HeadlessViews::offerSkip(int64_t nodeId) {
  NodesModel* nodes = host_.nodesModel();
  NodePtr node = nodes ? nodes->getNodeById(nodeId) : nullptr;
  if (!node) return;
  // The bar's offer: what is left of the wait (as the controller's timer has it) and its price.
  const int64_t busy = nodes->getBusyTime(*node);
  // The time left is raised to at least LEAST_TIMER and then capped at the whole wait. The cap
  // comes last, so a wait shorter than LEAST_TIMER shows its own length and no more.
  const int64_t left = std::min(
      busy,
      std::max(node->date_start + busy - host_.loop().clock().epochMs(), NodesModel::LEAST_TIMER));
  // Rounds up, so the bar doesn't show zero while time is left: 3,724,001 ms becomes 3725 s,
  // written as 1:02:05. The price is worked out from the milliseconds, not from this.
  const int64_t seconds = (left + 999) / 1000;
  char clock[32];
  std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  addLine("skip", std::string(clock) + " left, " + std::to_string(nodes->getSkipCosts(left)) +
                      " Skipcoins");
}

void HeadlessViews::setStatus(const std::string& text, bool busy) {
  record(std::string("header ") + (busy ? "offline " : "online ") + text);
  if (SettingsModel* settings = host_.settingsModel()) {
    settings->setSetting("vedra_status", busy ? "offline" : "online");
  }
}

void HeadlessViews::setBatteryState(const std::string& state) {
  record("battery " + state);
}

void HeadlessViews::fadeTo(double alpha, double /*seconds*/) {
  record("header fadeTo " + Values::toText(Values::fromNumber(alpha)));
}

void HeadlessViews::show(const std::string& text, const std::string& title, const std::string& mode,
                         std::function<void(bool yes)> answer) {
  record("popup " + mode + " " + title + " | " + text);
  // Popups of the story are information; questions (skip offers, permission) are the app's.
  if (mode == "info") addLine("screen", "[" + title + "] " + text);
  // The policy is asked as soon as the popup opens, which is why the transcript can state the
  // answer already; the caller hears it after popupReadMs.
  const bool yes = answerPopup(title, mode);
  // The app's own questions (a skip, push permission) are no story node: a kind of their own.
  if (mode != "info" && transcribeOffers)
    addLine("popup", "[" + title + "] " + text + " -> " + (yes ? "yes" : "no"));
  // The number tells an old timer from a new one. If question 5 opens while 4 is waiting, the
  // timer of 4 finds 5 and leaves without calling its answer.
  const uint64_t question = ++question_;
  popupOpen_ = true;
  after(popupReadMs, [this, answer = std::move(answer), yes, question] {
    if (!popupOpen_ || question != question_) return;  // replaced or withdrawn meanwhile
    // Closed before the answer is given, because the callback may open another popup, and clearing
    // the flag afterwards would close that one.
    popupOpen_ = false;
    if (answer) answer(yes);
  });
}

// Does nothing unless this question is the one still open. The timer of a withdrawn popup still
// fires, finds the flag down and drops the answer.
void HeadlessViews::withdraw(uint64_t question) {
  if (!popupOpen_ || question != question_) return;
  popupOpen_ = false;
  record("popup withdrawn");
}

void HeadlessViews::playChatSound(const NodePtr& node, std::function<void()> played) {
  record("playChatSound " + node->text("filename"));
  // Sounds take no time here, but the end is reported from the loop and not from inside the call,
  // as it would be with a real player.
  after(0, std::move(played));
}

void HeadlessViews::fadeoutChatSounds(const NodePtr& node, std::function<void()> done) {
  record("fadeoutChatSounds " + node->text("fadesound"));
  after(0, std::move(done));
}

void HeadlessViews::switchMusic(double fadeInSeconds, double fadeOutSeconds) {
  SettingsModel* settings = host_.settingsModel();
  record("switchMusic " + (settings ? settings->getSettingText("bgsound") : std::string()) + " " +
         Values::toText(Values::fromNumber(fadeInSeconds)) + " " +
         Values::toText(Values::fromNumber(fadeOutSeconds)));
}

}  // namespace vedra::play
