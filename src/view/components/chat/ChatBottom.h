#pragma once
// The bar along the bottom edge of the chat, in the style of a messenger's input line. It shows
// who is writing, how long the contact is busy (with the skip button during a long wait), what
// she does with the camera, the decision the player is about to send, and the name field. Modes
// set everything: the chat controller switches to "none", "writing", "writing_user",
// "writing_standby" and "busy"; the chat view to "decision", "input", "social" and
// "writing_standby". The player's answer goes back through the callback that came with the mode,
// used once. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "control/IChatBottom.h"
#include "framework/core/EventLoop.h"
#include "model/Node.h"
#include "view/ChatHost.h"
#include "view/MainView.h"

namespace fw {
class Button;
class DisplayObject;
class Image;
class TextField;
class TextInput;
}  // namespace fw

namespace vedra {

class SkipButton;

class ChatBottom : public MainView, public IChatBottom {
 public:
  using InputCallback = std::function<void(const std::string& name)>;
  using DecisionCallback = std::function<void(const NodePtr& decision)>;

  static constexpr const char* RESIZED = "bottomResized";  // the bar's height changed
  static constexpr float HEIGHT = 80;                      // design units
  static constexpr float FRAME_HEIGHT = 49;                // the input frame
  static constexpr double DELAY_WIRITNG = 0.3;             // before the typing look shows
  static constexpr double DELAY_BUSY = 3;                  // before the busy look shows
  static constexpr double DELAY_PHOTO = 1;                 // before the camera look shows
  static constexpr double FADE = 0.2;
  static constexpr double BLINK = 0.7;   // the cursor and the first send button
  static constexpr int BLINK_STEPS = 8;  // steps of a blink: it breathes, the loop sleeps
  static constexpr int64_t BUSY_REFRESH_MS = 60000;  // the busy text's countdown
  static constexpr double SKIP_MIN_SECONDS = 30;     // shorter waits cannot be skipped
  static constexpr int NAME_MAX_LENGTH = 30;         // characters a name may have
  static constexpr float LINE_SIZE = 30;             // the lines' font size, design units
  static constexpr float LINE_MIN_SIZE = 24;         // smallest one-line size
  static constexpr float WRAP_MIN_SIZE = 17;         // smallest size on two lines

  explicit ChatBottom(ChatHost& host);
  ~ChatBottom() override;

  // The bar's height in stage units: 80 design units at the design's text size; a larger text
  // size makes the input line taller, and a line that needs more room there grows the bar.
  float barHeight() const;
  // The text size changed: the controls are made again at the new size, in the mode shown.
  void applyTextSize();

  // IChatBottom
  void setMode(const std::string& mode, const nlohmann::json& payload) override;
  void showSkipPrice(int64_t price) override;
  // "input": the name typed for node goes to done.
  void setInputMode(const NodePtr& node, InputCallback done);
  // "decision" with the candidate about to be sent (null: none yet); the send button confirms
  // it to done.
  void setDecisionMode(const NodePtr& candidate, DecisionCallback done);

  // The enter key and the send button in "input".
  void submitName();
  // The send button in "decision".
  void confirmDecision();

  const std::string& mode() const { return mode_; }
  const nlohmann::json& payload() const { return payload_; }
  const NodePtr& candidate() const { return node_; }
  // The busy line's text as worked out from the countdown.
  static std::string busyPhrase(int64_t remainingMs,
                                const std::function<std::string(const std::string&)>& text);

  // The controls (null until built), for the chat view and tests.
  const std::shared_ptr<fw::TextInput>& input() const { return input_; }
  const std::shared_ptr<fw::TextField>& decisionLabel() const { return decisionLabel_; }
  const std::shared_ptr<fw::TextField>& busyLabel() const { return busyLabel_; }
  const std::shared_ptr<fw::Button>& sendButton() const { return btnInput_; }
  const std::shared_ptr<fw::Image>& sendOff() const { return btnInputOff_; }
  const std::shared_ptr<SkipButton>& skipButton() const { return skipButton_; }
  const std::shared_ptr<fw::Image>& speechOn() const { return speechOn_; }
  const std::shared_ptr<fw::Image>& speechOff() const { return speechOff_; }
  const std::shared_ptr<fw::Image>& busyIcon() const { return busyIcon_; }
  const std::shared_ptr<fw::Image>& imageIcon() const { return imageIcon_; }
  const std::shared_ptr<fw::Image>& blinker() const { return blinker_; }
  const std::shared_ptr<fw::Image>& inputFrame() const { return bgInput_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void apply(const std::string& mode, nlohmann::json payload, NodePtr node, InputCallback input,
             DecisionCallback decision);
  // Shows the stored mode.
  void present();
  void stopAll();
  void modeNone();
  void modeWriting(bool user);
  void modeInput();
  void modeDecision();
  void modeSocial();
  void modeBusy();
  void offerSkip();
  void refreshSkipCosts();
  void refreshBusyText();
  void clearCandidate();
  void fieldDone();
  // Fades a control to alpha over seconds after delay; done runs at its end.
  void fade(const std::shared_ptr<fw::DisplayObject>& control, float alpha, double seconds = FADE,
            double delay = 0, std::function<void()> done = {});
  // Sets a line's text at the largest size that fits its box, centred in the bar.
  void setLine(const std::shared_ptr<fw::TextField>& line, const std::string& text);
  float textScale() const { return static_cast<float>(chat_.textScale()); }
  // The bar's height while no line needs more room.
  float baseHeight() const;
  // The line the mode shows, or null; the bar grows to hold all of its lines.
  fw::TextField* shownLine() const;
  // Sets the bar's height for the shown line and places the controls for it: the lines, the
  // name field and the cursor in the input frame, the icons and buttons on the bottom row.
  void fitBar();
  void layoutBar();
  void makeControls();
  void stopCursor();
  void blinkCursor();

  ChatHost& chat_;
  std::string mode_ = "none";
  nlohmann::json payload_;
  NodePtr node_;
  InputCallback cbInput_;
  DecisionCallback cbDecision_;
  std::function<void()> sendAction_;  // what the send button and the enter key do now
  fw::EventLoop::TimerId busyRefresh_ = 0;
  float height_ = 0;  // stage units; 0 until built

  std::shared_ptr<fw::Image> bg_, speechOff_, speechOn_, busyIcon_, imageIcon_, bgInput_;
  std::shared_ptr<fw::TextInput> input_;
  std::shared_ptr<fw::TextField> decisionLabel_, busyLabel_;
  std::shared_ptr<fw::Button> btnInput_;
  std::shared_ptr<fw::Image> btnInputOff_;
  std::shared_ptr<SkipButton> skipButton_;
  std::shared_ptr<fw::Image> blinker_;
};

}  // namespace vedra
