#include "view/components/chat/ChatBottom.h"

#include <algorithm>
#include <cmath>

#include "Config.h"
#include "control/ChatController.h"
#include "control/IPopup.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/controls/TextInput.h"
#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "framework/display/Utf8.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "model/Values.h"
#include "utils/countdown/BusyCountdown.h"
#include "view/components/chat/ChatStyle.h"
#include "view/components/chat/SkipButton.h"

namespace vedra {
namespace {

constexpr float ICON_LEFT = 10;     // design units from the left edge
constexpr float RIGHT_EDGE = 10;    // of the send and skip buttons
constexpr float FIELD_INSET = 25;   // the name field and the lines are this much narrower
constexpr float SEND_OVERLAP = 12;  // the send picture's pill starts this far into its box
constexpr float FRAME_PAD = 6;      // above and below a line that grows the bar

// Text without the slot comes back unchanged, so a translation may leave the slot out.
std::string replaceFirst(std::string text, const std::string& slot, const std::string& value) {
  const size_t at = text.find(slot);
  if (at != std::string::npos) text.replace(at, slot.size(), value);
  return text;
}

// The search goes on behind the inserted value, so a value that contains the slot is not replaced
// again. The slot must not be empty, as an empty one matches everywhere.
std::string replaceAll(std::string text, const std::string& slot, const std::string& value) {
  for (size_t at = text.find(slot); at != std::string::npos;
       at = text.find(slot, at + value.size())) {
    text.replace(at, slot.size(), value);
  }
  return text;
}

// What a phone keyboard types as a blank: the no-break and wide spaces too, so that a name of
// them alone is no name.
bool isBlankChar(char32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

bool isBlank(const std::string& text) {
  const std::u32string chars = fw::Utf8::decode(text);
  return std::all_of(chars.begin(), chars.end(), isBlankChar);
}

}  // namespace

ChatBottom::ChatBottom(ChatHost& host) : MainView(host), chat_(host) {}

ChatBottom::~ChatBottom() {
  app.loop().cancel(busyRefresh_);
}

// Only the input frame grows with the text size; the margins around it stay. At a text scale of
// 1.5 the bar is half a FRAME_HEIGHT taller than HEIGHT, before the stage scale.
float ChatBottom::baseHeight() const {
  return (HEIGHT + FRAME_HEIGHT * (textScale() - 1)) * static_cast<float>(app.stageScaleY());
}

// Until the controls have been made once, the height is worked out from the text size, so the chat
// can be laid out before the bar is built. dropView leaves height_ alone, so the last height stays
// valid afterwards.
float ChatBottom::barHeight() const {
  return height_ > 0 ? height_ : baseHeight();
}

void ChatBottom::buildView() {
  makeControls();
  // A mode set before the bar was on the display is shown now; a new bar starts idle.
  if (!payload_.is_object()) {
    mode_ = "none";
    payload_ = {{"node_id", -1}};
  }
  present();
}

void ChatBottom::makeControls() {
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = static_cast<float>(app.stageScaleY());
  const float text = textScale();
  const float width = 640 * sx;
  height_ = baseHeight();
  AssetManager& assets = chat_.assets();
  auto picture = [&](const char* name, float w, float h, float x, float alpha) {
    auto image = std::make_shared<fw::Image>(assets.getTexture(name));
    image->setSize(w, h);
    image->setX(x);
    image->setAlpha(alpha);
    image->setTouchable(false);
    return addChild(image);
  };
  bg_ = picture("bottom_bg", width, height_, 0, 1);
  bg_->setTouchable(true);  // taps on the bar do not reach the list below
  const float iconX = ICON_LEFT * sx;
  speechOff_ = picture("speech_off", 54 * sy, 48 * sy, iconX, 0);
  speechOn_ = picture("speech_on", 54 * sy, 48 * sy, iconX, 0);
  busyIcon_ = picture("busy_icon", 50 * sy, 49 * sy, iconX, 0);
  imageIcon_ = picture("photo_icon", 42 * sy, 37 * sy, iconX + 6 * sy, 0);

  const float sendW = 150 * sy;
  const float sendX = width - RIGHT_EDGE * sx - sendW;
  const float inputX = iconX + 54 * sy + 10 * sx;
  // The frame ends under the send picture's pill, so the two read as one input line.
  const float inputW = sendX + SEND_OVERLAP * sy - inputX;
  bgInput_ = picture("input_bg", inputW, FRAME_HEIGHT * sy, inputX, 1);
  bgInput_->setScale9Corner(15);

  const float lineW = inputW - FIELD_INSET * sx;
  const float lineX = inputX + 14 * sx;
  input_ = std::make_shared<fw::TextInput>(lineW, 72 * sy * text, "Lato-Light", 34 * sy * text,
                                           chat_.chatColor("chatbottom_input", 0xF2F6FF));
  input_->setPlaceholderFormat("Lato-Light", 30 * sy * text,
                               chat_.chatColor("chatbottom_input_prompt", 0x5F7398));
  input_->setPadding(0);
  input_->setMaxLength(NAME_MAX_LENGTH);
  input_->setX(lineX);
  input_->setAlpha(0);
  input_->setVisible(false);
  addChild(input_);
  input_->addEventListener(fw::TextInput::ENTER, [this](fw::Event&) {
    if (sendAction_) sendAction_();
  });

  auto line = [&](uint32_t color) {
    auto field =
        std::make_shared<fw::TextField>(lineW, 0, "", "Lato-Light", LINE_SIZE * sy * text, color);
    field->setLetterSpacing(ChatStyle::letterSpacing(-4));
    field->setTouchable(false);
    field->setAlpha(0);
    field->setX(lineX);
    return addChild(field);
  };
  decisionLabel_ = line(chat_.chatColor("decision_label", 0xE6ECF5));
  busyLabel_ = line(chat_.chatColor("busy_label", 0xC3D0E6));

  btnInput_ = addChild(std::make_shared<fw::Button>(assets.getTexture("btn_send")));
  btnInput_->setSize(sendW, 80 * sy);
  btnInput_->setX(sendX);
  btnInput_->setAlpha(0);
  btnInput_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) {
    if (sendAction_) sendAction_();
  });
  btnInputOff_ = picture("btn_send_off", sendW, 80 * sy, sendX, 1);

  skipButton_ = addChild(std::make_shared<SkipButton>(chat_));
  skipButton_->setX(width - RIGHT_EDGE * sx - skipButton_->width());
  skipButton_->setAlpha(0);
  skipButton_->setTouchable(false);
  skipButton_->addEventListener(SkipButton::SKIPBUTTON_CLICKED, [this](fw::Event&) {
    if (ChatController* controller = chat_.chatController()) controller->skipCurrentDelay();
  });

  blinker_ = picture("input_blink", 5 * sy, 36 * sy * text, lineX - 7 * sx, 0);
  layoutBar();
}

// Sizes are fixed when the controls are made, so a new text size makes them all again. Mode,
// payload and callbacks are members and survive; the typed text and the focus live in the old
// field and are carried over by hand.
void ChatBottom::applyTextSize() {
  if (!bg_) return;
  const std::string typed = input_->text();
  const bool focused = input_->hasFocus();
  // Tweens and the refresh timer are stopped while the old controls are still there; the cursor
  // needs its own call because stopAll leaves it out.
  stopAll();
  app.juggler().removeTweens(blinker_.get());
  app.loop().cancel(busyRefresh_);
  busyRefresh_ = 0;
  removeChildren();
  makeControls();
  input_->setText(typed);
  present();
  // Focus comes after present, because a new field is hidden until modeInput shows it.
  if (focused) input_->setFocus();
  // Sent without a comparison: makeControls has already set height_ to the new base height, so
  // fitBar sees no change from the old text size.
  dispatchEventWith(RESIZED);
}

// The line whose height the bar must hold, or null when the base height is enough. A busy mode
// with a picture writes into the decision label, otherwise into the busy label.
fw::TextField* ChatBottom::shownLine() const {
  if (mode_ == "writing" || mode_ == "writing_user" || mode_ == "decision" || mode_ == "social") {
    return decisionLabel_.get();
  }
  if (mode_ != "busy") return nullptr;
  if (Values::member(payload_, "image") == true) return decisionLabel_.get();
  return busyLabel_->text().empty() ? nullptr : busyLabel_.get();
}

void ChatBottom::fitBar() {
  if (!bg_) return;
  const float sy = static_cast<float>(app.stageScaleY());
  float height = baseHeight();
  // At the design's size a line fits the frame by getting smaller; at a larger size it keeps
  // its size and the bar grows, as a messenger's input line does.
  const fw::TextField* line = shownLine();
  if (textScale() > 1 && line) {
    const float frameMargin = HEIGHT - FRAME_HEIGHT + 2 * FRAME_PAD;
    height = std::max(height, line->textHeight() + frameMargin * sy);
  }
  // Differences up to half a unit are taken for rounding, so the chat is not laid out again for
  // them. The event goes out after layoutBar, when barHeight and the controls already agree.
  const bool resized = std::abs(height - height_) > 0.5f;
  height_ = height;
  layoutBar();
  if (resized) dispatchEventWith(RESIZED);
}

// Places the controls vertically for height_. It reads the measured heights of the labels, so it
// must run again whenever a text or its size changes; fitBar sees to that.
void ChatBottom::layoutBar() {
  const float sy = static_cast<float>(app.stageScaleY());
  const float h = height_;
  bg_->setHeight(h);
  // The frame keeps the design's margins above and below; the icons and buttons stay centred
  // on the bar's own height, at its bottom when a long line grows it.
  const float margin = (HEIGHT - FRAME_HEIGHT) / 2 * sy;
  bgInput_->setHeight(h - 2 * margin);
  bgInput_->setY(margin);
  const float frameCentre = margin + bgInput_->height() / 2;
  // At the base height this is the middle of the bar. If a long line makes the bar 40 units
  // taller, the row moves down by 40 and keeps its distance from the bottom edge.
  const float row = h - baseHeight() / 2;
  for (fw::DisplayObject* control : std::initializer_list<fw::DisplayObject*>{
           speechOff_.get(), speechOn_.get(), busyIcon_.get(), imageIcon_.get(), btnInput_.get(),
           btnInputOff_.get(), skipButton_.get()}) {
    control->setY(row - control->height() / 2);
  }
  input_->setY(frameCentre - input_->height() / 2);
  for (auto* line : {decisionLabel_.get(), busyLabel_.get()}) {
    line->setY(std::round(frameCentre - line->textHeight() / 2));
  }
  // In a grown bar the cursor stands at the label's first line, where the answer begins.
  float cursorCentre = frameCentre;
  if (h > baseHeight() + 0.5f && decisionLabel_->numLines() > 1) {
    cursorCentre = decisionLabel_->y() + decisionLabel_->textHeight() /
                                             static_cast<float>(decisionLabel_->numLines()) / 2;
  }
  blinker_->setY(cursorCentre - blinker_->height() / 2);
}

void ChatBottom::dropView() {
  app.loop().cancel(busyRefresh_);
  busyRefresh_ = 0;
  for (auto* control : std::initializer_list<fw::DisplayObject*>{
           speechOff_.get(), speechOn_.get(), busyIcon_.get(), imageIcon_.get(), input_.get(),
           decisionLabel_.get(), busyLabel_.get(), btnInput_.get(), btnInputOff_.get(),
           skipButton_.get(), blinker_.get()}) {
    if (control) app.juggler().removeTweens(control);
  }
  clearCandidate();
  sendAction_ = nullptr;
  bg_.reset(), speechOff_.reset(), speechOn_.reset(), busyIcon_.reset(), imageIcon_.reset();
  bgInput_.reset(), input_.reset(), decisionLabel_.reset(), busyLabel_.reset();
  btnInput_.reset(), btnInputOff_.reset(), skipButton_.reset(), blinker_.reset();
  MainView::dropView();
}

// --- Modes -----------------------------------------------------------------------------------

void ChatBottom::setMode(const std::string& mode, const nlohmann::json& payload) {
  apply(mode, payload, nullptr, nullptr, nullptr);
}

// A missing node is stored as id -1, the id the idle payload carries too.
void ChatBottom::setInputMode(const NodePtr& node, InputCallback done) {
  nlohmann::json payload = {{"node_id", node ? node->id : -1}};
  apply("input", payload, node, std::move(done), nullptr);
}

void ChatBottom::setDecisionMode(const NodePtr& candidate, DecisionCallback done) {
  nlohmann::json payload = {{"node_id", candidate ? candidate->id : -1}};
  apply("decision", payload, candidate, nullptr, std::move(done));
}

void ChatBottom::apply(const std::string& mode, nlohmann::json payload, NodePtr node,
                       InputCallback input, DecisionCallback decision) {
  // The controller repeats a mode for the same node (the app came back to the front): the
  // running look and its refreshes go on.
  if (mode != "decision" && payload_.is_object() && payload.is_object() &&
      payload.contains("node_id") && mode == mode_ &&
      Values::member(payload_, "node_id") == payload["node_id"]) {
    // Returns before anything is stored, so callbacks passed with the repeat are dropped and the
    // first ones stay. A decision is excepted: a new candidate or callback is always taken over.
    return;
  }
  mode_ = mode;
  // An object is stored even for a payload of another kind, because buildView reads it as the sign
  // that a mode was set.
  payload_ = payload.is_object() ? std::move(payload) : nlohmann::json::object();
  if (mode == "input") {
    node_ = std::move(node);
    cbInput_ = std::move(input);
    cbDecision_ = nullptr;
  } else if (mode == "decision") {
    cbInput_ = nullptr;
    node_ = std::move(node);
    // Without a candidate there is nothing to confirm, so no callback is kept; modeDecision then
    // shows an empty line and the inactive send picture.
    cbDecision_ = node_ ? std::move(decision) : nullptr;
  }
  if (bg_) present();  // else shown when the bar is built
}

void ChatBottom::present() {
  stopAll();
  // Keys go to the name field only while it asks for the name.
  if (mode_ != "input") input_->clearFocus();
  if (mode_ == "writing" || mode_ == "writing_user") {
    modeWriting(mode_ == "writing_user");
  } else if (mode_ == "input") {
    modeInput();
  } else if (mode_ == "decision") {
    modeDecision();
  } else if (mode_ == "social") {
    modeSocial();
  } else if (mode_ == "busy") {
    modeBusy();
  } else {
    if (mode_ != "none" && mode_ != "writing_standby") {
      app.log(fw::str("ChatBottom: unknown mode \"", mode_, "\"; the bar idles"),
              fw::LogLevel::Warning);
    }
    modeNone();
  }
  fitBar();
}

void ChatBottom::stopAll() {
  for (auto* control : std::initializer_list<fw::DisplayObject*>{
           speechOff_.get(), speechOn_.get(), busyIcon_.get(), imageIcon_.get(), input_.get(),
           decisionLabel_.get(), busyLabel_.get(), btnInput_.get(), btnInputOff_.get(),
           skipButton_.get()}) {
    app.juggler().removeTweens(control);
  }
  sendAction_ = nullptr;
  skipButton_->setTouchable(false);
}

void ChatBottom::clearCandidate() {
  node_.reset();
  cbInput_ = nullptr;
  cbDecision_ = nullptr;
}

// Runs when a mode's fades end, so the name field fades out before it is hidden. The check on the
// mode lets modeInput pass it as well without hiding its own field.
void ChatBottom::fieldDone() {
  if (mode_ != "input" && input_) input_->setVisible(false);
}

// The idle look, also taken for "writing_standby" and for unknown modes. Dropping the candidate
// here means a late answer finds no callback.
void ChatBottom::modeNone() {
  clearCandidate();
  fade(speechOff_, 1);
  fade(speechOn_, 0);
  fade(busyIcon_, 0);
  fade(imageIcon_, 0);
  fade(input_, 0);
  fade(decisionLabel_, 0);
  fade(busyLabel_, 0);
  fade(btnInput_, 0);
  fade(btnInputOff_, 1, FADE, 0, [this] { fieldDone(); });
  fade(skipButton_, 0);
  stopCursor();
}

void ChatBottom::modeWriting(bool user) {
  clearCandidate();
  ChatTypePtr type = chat_.activeChatType();
  const std::string name = type ? (user ? type->username_right : type->username_left) : "";
  setLine(decisionLabel_, replaceFirst(chat_.transl("is_writing"), "%s", name));
  fade(speechOff_, 1, 0.1);
  fade(speechOn_, 1, 0.1, DELAY_WIRITNG);
  fade(busyIcon_, 0);
  fade(imageIcon_, 0);
  fade(input_, 0, 0.1);
  decisionLabel_->setAlpha(0);
  fade(decisionLabel_, 1, 0.1, DELAY_WIRITNG);
  fade(busyLabel_, 0);
  fade(btnInput_, 0, 0.1);
  fade(btnInputOff_, 1, 0.1, DELAY_WIRITNG, [this] { fieldDone(); });
  fade(skipButton_, 0);
  stopCursor();  // nothing to answer while someone writes
}

void ChatBottom::modeInput() {
  if (node_) input_->setPlaceholder(chat_.transl(node_->text("text_id")));
  sendAction_ = [this] { submitName(); };
  fade(speechOff_, 1);
  fade(speechOn_, 0);
  fade(busyIcon_, 0);
  fade(imageIcon_, 0);
  input_->setVisible(true);
  fade(input_, 1);
  // The player types at once, as into a messenger's open keyboard.
  input_->setFocus();
  fade(decisionLabel_, 0);
  fade(busyLabel_, 0);
  fade(btnInput_, 1, FADE, 0, [this] { fieldDone(); });
  fade(btnInputOff_, 0);
  fade(skipButton_, 0);
  stopCursor();
}

void ChatBottom::modeDecision() {
  setLine(decisionLabel_, node_ ? chat_.transl(node_->text("text_id")) : "");
  if (node_) sendAction_ = [this] { confirmDecision(); };
  fade(speechOff_, 1);
  fade(speechOn_, 0);
  fade(busyIcon_, 0);
  fade(imageIcon_, 0);
  fade(input_, 0);
  decisionLabel_->setAlpha(0);
  fade(decisionLabel_, 1, FADE, 0, [this] { fieldDone(); });
  fade(busyLabel_, 0);
  fade(btnInputOff_, node_ ? 0 : 1);
  fade(skipButton_, 0);
  if (!node_) {
    fade(btnInput_, 0);
  } else if (SettingsModel* settings = chat_.settingsModel();
             !settings || settings->getSettingInt("tut_decision") == 1) {
    fade(btnInput_, 1);
  } else {
    // The first decision of a game draws the eye to the send button until it is used.
    settings->setSetting("tut_decision", 1);
    btnInput_->setAlpha(0);
    app.juggler().add(
        fw::Tween(btnInput_, BLINK)
            .animate(btnInput_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
            .setRepeatCount(-1)
            .setReverse(true)
            .setSteps(BLINK_STEPS)
            .setGuard(lifetime));
  }
  // The cursor marks the answer about to go; an empty bar has none.
  if (node_) {
    blinkCursor();
  } else {
    stopCursor();
  }
}

// Keeps the decision's line, but empty, and sets no send action; the inactive send picture stays
// in place.
void ChatBottom::modeSocial() {
  setLine(decisionLabel_, "");
  fade(speechOff_, 1);
  fade(speechOn_, 0);
  fade(busyIcon_, 0);
  fade(imageIcon_, 0);
  fade(input_, 0);
  decisionLabel_->setAlpha(0);
  fade(decisionLabel_, 1, FADE, 0, [this] { fieldDone(); });
  fade(busyLabel_, 0);
  fade(btnInput_, 0);
  fade(btnInputOff_, 1);
  fade(skipButton_, 0);
  stopCursor();
}

void ChatBottom::modeBusy() {
  const nlohmann::json& p = payload_;
  const std::string text = Values::toText(Values::member(p, "text"));
  busyLabel_->setAlpha(0);
  decisionLabel_->setAlpha(0);
  setLine(busyLabel_, text);
  stopCursor();
  refreshBusyText();

  const bool image = Values::member(p, "image") == true;
  if (image && imageIcon_->alpha() < 1) {
    const nlohmann::json& kind = Values::member(p, "text_busy");
    if (kind.is_null() || kind == "image_busy_1") {
      setLine(decisionLabel_, chat_.transl("nutzt_kamera"));
    } else if (kind == "image_busy_2") {
      setLine(decisionLabel_, chat_.transl("sendet_foto"));
    }
    fade(imageIcon_, 1, FADE, DELAY_PHOTO);
    fade(speechOff_, 0, FADE, DELAY_BUSY);
    fade(skipButton_, 0);
    fade(btnInputOff_, 1);
    fade(decisionLabel_, 1, FADE, DELAY_PHOTO);
    fade(busyLabel_, 0);
  } else if (!text.empty() && busyIcon_->alpha() < 1) {
    fade(busyIcon_, 1, FADE, DELAY_BUSY);
    fade(speechOff_, 0, FADE, DELAY_BUSY);
    fade(btnInputOff_, 0, FADE, DELAY_BUSY);
    fade(busyLabel_, 1, FADE, DELAY_BUSY);
    fade(decisionLabel_, 0);
  } else {
    fade(speechOff_, 1);
    fade(skipButton_, 0);
    fade(btnInputOff_, 1);
    fade(busyLabel_, 1, FADE, DELAY_BUSY);
    fade(decisionLabel_, 0);
  }
  fade(input_, 0, FADE, 0, [this] { fieldDone(); });
  fade(speechOn_, 0);

  // What is left of the wait decides, not its whole length: after a restart with seconds to go
  // there is nothing worth paying for.
  const nlohmann::json& left = Values::member(p, "busy_left");
  const double seconds =
      left.is_number() ? left.get<double>() : Values::toNumber(Values::member(p, "delay_busy"));
  if (seconds >= SKIP_MIN_SECONDS) offerSkip();
}

void ChatBottom::offerSkip() {
  // Three blinks after the busy look has settled, then the button stays.
  skipButton_->setAlpha(0);
  auto skip = skipButton_;
  if (chat_.reducedMotion()) {
    fade(skipButton_, 1, 0.2, DELAY_BUSY);
  } else {
    app.juggler().add(
        fw::Tween(skip, 1.0)
            .animate(skip.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
            .setDelay(DELAY_BUSY)
            .setRepeatCount(5)
            .setReverse(true)
            .onComplete(lifetime.wrap([this] { fade(skipButton_, 1); }))
            .setGuard(lifetime));
  }
  skipButton_->setTouchable(true);
  refreshSkipCosts();
  SettingsModel* settings = chat_.settingsModel();
  if (settings && settings->getSettingInt("first_skip") == 0) {
    // The first long wait of a game opens the skip offer by itself.
    settings->setSetting("first_skip", 1);
    if (ChatController* controller = chat_.chatController()) {
      controller->skipCurrentDelay(false, true);
    }
  }
}

void ChatBottom::refreshSkipCosts() {
  // The controller prices the skip for the button and for its offer alike.
  if (ChatController* controller = chat_.chatController()) {
    showSkipPrice(controller->skipPrice());
    return;
  }
  NodesModel* nodes = chat_.nodesModel();
  BusyCountdown* countdown = chat_.busyCountdown();
  if (nodes) showSkipPrice(nodes->getSkipCosts(countdown ? countdown->getBusyCountdown() : -1));
}

void ChatBottom::showSkipPrice(int64_t price) {
  // Only while the skip is on offer: the button takes touches exactly then.
  if (mode_ != "busy" || !skipButton_ || !skipButton_->touchable()) return;
  skipButton_->setText(fw::str(price, " SC"));
}

std::string ChatBottom::busyPhrase(int64_t remainingMs,
                                   const std::function<std::string(const std::string&)>& text) {
  const double hours = static_cast<double>(remainingMs) / 3600000.0;
  if (hours < 1) {
    const auto minutes = static_cast<int64_t>(std::ceil(hours * 60));
    if (minutes <= 1) return text("busy_minutes_singular");
    return replaceFirst(text("busy_minutes_plural"), "%s", std::to_string(minutes));
  }
  const auto whole = static_cast<int64_t>(std::ceil(hours));
  if (whole <= 1) return text("busy_hours_singular");
  return replaceFirst(text("busy_hours_plural"), "%s", std::to_string(whole));
}

void ChatBottom::refreshBusyText() {
  // Cancelled first, so a call from modeBusy replaces a refresh still waiting and there is only
  // one timer at a time.
  app.loop().cancel(busyRefresh_);
  busyRefresh_ = 0;
  const std::string text = Values::toText(Values::member(payload_, "text"));
  if (mode_ != "busy" || text.empty()) {
    if (busyLabel_) setLine(busyLabel_, "");
    return;
  }
  BusyCountdown* countdown = chat_.busyCountdown();
  const std::string phrase =
      busyPhrase(countdown ? countdown->getBusyCountdown() : -1,
                 [this](const std::string& key) { return chat_.transl(key); });
  const std::string shown = replaceAll(text, "%delay_countdown%", phrase);
  setLine(busyLabel_, shown);
  // The two differ only if the text held the placeholder; a fixed text needs no timer. A timer
  // left over from an earlier busy mode finds another mode, does nothing and does not start again.
  if (shown != text) {
    busyRefresh_ = app.loop().setTimeout(BUSY_REFRESH_MS, lifetime.wrap([this] {
      busyRefresh_ = 0;
      if (mode_ == "busy") refreshBusyText();
    }));
  }
}

// --- The player's answers --------------------------------------------------------------------

void ChatBottom::submitName() {
  if (!input_) return;
  if (!cbInput_) {
    input_->setText("");
    input_->setPlaceholder("");
    return;
  }
  chat_.playSound("user_send");
  const std::string typed = input_->text();
  if (isBlank(typed)) {
    if (IPopup* popup = chat_.popup()) popup->show(chat_.transl("enter_name"), "", "info", {});
    return;
  }
  sendAction_ = nullptr;
  InputCallback done = std::move(cbInput_);
  cbInput_ = nullptr;
  input_->setText("");
  input_->setPlaceholder("");
  input_->clearFocus();
  // Kept as typed, blanks and all; only the words' first letters are made capitals.
  done(Config::capitaliseWords(typed));
}

void ChatBottom::confirmDecision() {
  if (!node_) return;
  sendAction_ = nullptr;
  if (!cbDecision_) return;
  chat_.playSound("user_send");
  DecisionCallback done = std::move(cbDecision_);
  NodePtr chosen = std::move(node_);
  clearCandidate();
  app.juggler().removeTweens(btnInput_.get());
  fade(btnInput_, 0);
  fade(btnInputOff_, 1);
  setLine(decisionLabel_, "");
  stopCursor();  // sent: the bar is empty until the next answer is offered
  done(chosen);
}

// --- Helpers ---------------------------------------------------------------------------------

void ChatBottom::setLine(const std::shared_ptr<fw::TextField>& line, const std::string& text) {
  if (!line) return;
  const float sy = static_cast<float>(app.stageScaleY());
  const float scale = textScale();
  const float width = line->boxWidth();
  line->setText(text);
  // A text too long for the line gets smaller, then takes two lines: it never runs under the
  // send or skip button.
  line->setWordWrap(false);
  // Shrinks one design unit at a time, down to LINE_MIN_SIZE. The limit grows with the text scale,
  // so a larger setting is not undone by the fitting.
  float size = LINE_SIZE * scale;
  line->setFontSize(size * sy);
  while (line->textWidth() > width && size > LINE_MIN_SIZE * scale) line->setFontSize(--size * sy);
  if (line->textWidth() > width) {
    line->setWordWrap(true);
    // Two lines inside the input frame; a larger text size keeps its size on as many lines as
    // it needs, and the bar grows to hold them.
    const float frame = FRAME_HEIGHT * sy;
    // Wrapping starts from the size reached above. Only at a text scale up to 1 does the text
    // shrink further, until two lines fit the frame or WRAP_MIN_SIZE is reached.
    while (scale <= 1 && (line->numLines() > 2 || line->textHeight() > frame) &&
           size > WRAP_MIN_SIZE) {
      line->setFontSize(--size * sy);
    }
  }
  fitBar();
}

// Adds a tween and leaves those already on the control alone, so the caller must have removed
// them, as present does through stopAll. Both the tween and the done callback are tied to the
// view's lifetime.
void ChatBottom::fade(const std::shared_ptr<fw::DisplayObject>& control, float alpha,
                      double seconds, double delay, std::function<void()> done) {
  if (!control) return;
  fw::Tween tween(control, seconds);
  tween.animate(control.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, alpha)
      .setDelay(delay)
      .setGuard(lifetime);
  if (done) tween.onComplete(lifetime.wrap(std::move(done)));
  app.juggler().add(std::move(tween));
}

void ChatBottom::stopCursor() {
  if (!blinker_) return;
  app.juggler().removeTweens(blinker_.get());
  blinker_->setAlpha(0);
}

void ChatBottom::blinkCursor() {
  // Removes a blink already running and sets alpha to 0, so repeated calls do not stack tweens and
  // the blink rises from unseen.
  stopCursor();
  if (chat_.reducedMotion()) {
    // A steady cursor still shows where the answer goes.
    blinker_->setAlpha(1);
    return;
  }
  app.juggler().add(
      fw::Tween(blinker_, BLINK)
          .animate(blinker_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .setRepeatCount(-1)
          .setReverse(true)
          .setSteps(BLINK_STEPS)
          .setGuard(lifetime));
}

}  // namespace vedra
