/*
 * Asks one question at a time in a panel of header, text and footer, and passes the answer to a
 * callback. show() stores the question, fill() lays it out and animateTo() opens the panel; hide()
 * closes it and answers, while withdraw() closes it without an answer. open_ says whether a
 * question is up, listening_ whether an answer is still accepted, and question_ numbers the
 * questions so that late replies can be told apart. The stored strings outlive the display parts,
 * so a question can be set before the view is built.
 */
#include "view/components/Popup.h"

#include <algorithm>

#include "control/IPlayObserver.h"
#include "framework/animation/Easing.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/controls/ScrollBar.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextField.h"
#include "utils/AssetManager.h"
#include "view/components/ModalZoom.h"

namespace vedra {
namespace {
// Design units inside the panel.
constexpr float TEXT_MARGIN = 44;
constexpr float TEXT_PAD = 18;  // above and below the text in the content piece
constexpr float BUTTON_W = 220, BUTTON_H = 72;
constexpr float BUTTON_GAP = 24;
constexpr float BUTTON_PAD = 12;   // beside a button's label
constexpr float BUTTON_Y = 30;     // inside the footer
constexpr float TOP_SHARE = 0.2f;  // of the stage height: where the panel's top sits
}  // namespace

Popup::Popup(ViewHost& host) : MainView(host) {
  setName("Popup");
  setVisible(false);
}

// The name decides the answer: "confirm" answers true, any other name false. Renaming the button
// in buildView() would therefore turn its yes into a no.
std::shared_ptr<fw::Button> Popup::makeButton(const std::string& name, const char* skin) {
  auto button = std::make_shared<fw::Button>(app.assets().getTexture(skin));
  button->setName(name);
  button->setSize(BUTTON_W, BUTTON_H);
  button->labelField().setFontName("HelvBd");
  button->labelField().setFontSize(30 * static_cast<float>(app.textScale()));
  button->labelField().setColor(0xFFFFFF);
  const bool answer = name == "confirm";
  button->addEventListener(fw::Button::TRIGGERED,
                           lifetime.wrap([this, answer](fw::Event&) { hide(answer); }));
  return button;
}

void Popup::buildView() {
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = static_cast<float>(app.stageScaleY());
  AssetManager& assets = app.assets();
  dim_ = addChild(modal::dimLayer(app));  // modal: nothing beneath takes touches
  panel_ = addChild(std::make_shared<fw::Sprite>());
  header_ = panel_->addChild(std::make_shared<fw::Image>(assets.getTexture("popup_header_bg")));
  header_->setSize(PANEL_WIDTH, HEADER_HEIGHT);
  content_ = panel_->addChild(std::make_shared<fw::Image>(assets.getTexture("popup_content_bg")));
  content_->setY(HEADER_HEIGHT);
  footer_ = panel_->addChild(std::make_shared<fw::Image>(assets.getTexture("popup_footer_bg")));
  footer_->setSize(PANEL_WIDTH, FOOTER_HEIGHT);
  titleLabel_ = panel_->addChild(std::make_shared<fw::TextField>(
      PANEL_WIDTH - 2 * TEXT_MARGIN, 0, "", "HelvBd", TITLE_SIZE, 0xF2F6FF));
  titleLabel_->setWordWrap(true);
  titleLabel_->setAlign(fw::TextAlign::Center);
  titleLabel_->setX(TEXT_MARGIN);
  titleLabel_->setTouchable(false);
  const float textWidth = PANEL_WIDTH - 2 * TEXT_MARGIN;
  scroller_ = panel_->addChild(std::make_shared<fw::ScrollContainer>(textWidth, MAX_TEXT_HEIGHT));
  scroller_->setPosition(TEXT_MARGIN, HEADER_HEIGHT + TEXT_PAD);
  auto bar = std::make_shared<fw::ScrollBar>(fw::ScrollBar::Direction::Vertical,
                                             assets.getTexture("scrollbar"));
  scroller_->setVerticalScrollBar(bar);
  textLabel_ = scroller_->content()->addChild(
      std::make_shared<fw::TextField>(textWidth - 14, 0, "", "HelvLt", TEXT_SIZE, 0xE6ECF5));
  textLabel_->setWordWrap(true);
  textLabel_->setAlign(fw::TextAlign::Center);
  textLabel_->setTouchable(false);
  confirm_ = panel_->addChild(makeButton("confirm", "popup_btn_confirm"));
  close_ = panel_->addChild(makeButton("close", "popup_btn_close"));
  // With the pivot at the middle of the width, the panel grows and shrinks around its horizontal
  // centre, which stays on the middle of the stage.
  panel_->setPivotX(PANEL_WIDTH / 2);
  panel_->setPosition(320 * sx, 1136 * sy * TOP_SHARE);
  // A question that is already up when the view is built appears at full size without an
  // animation. Otherwise the panel starts at nothing, ready for show().
  panel_->setScale(open_ ? sy : 0);
  panel_->setAlpha(open_ ? 1 : 0);
  dim_->setAlpha(open_ ? DIM_ALPHA : 0);
  fill();
}

void Popup::dropView() {
  dim_.reset();
  panel_.reset();
  header_.reset();
  content_.reset();
  footer_.reset();
  titleLabel_.reset();
  textLabel_.reset();
  scroller_.reset();
  confirm_.reset();
  close_.reset();
  MainView::dropView();
}

void Popup::fill() {
  // Before the view is built there is nothing to lay out; buildView() ends with its own call,
  // which picks up the stored texts.
  if (!panel_) return;
  // The panel is scaled as a whole: its type sizes are the design's times the text size.
  const float scale = static_cast<float>(app.textScale());
  titleLabel_->setText(title_);
  float titleSize = TITLE_SIZE * scale;
  titleLabel_->setFontSize(titleSize);
  // A larger title that would leave the header gets smaller, down to the design's size.
  while (titleLabel_->textHeight() > HEADER_HEIGHT - 8 && titleSize > TITLE_SIZE) {
    titleLabel_->setFontSize(--titleSize);
  }
  titleLabel_->setY((HEADER_HEIGHT - titleLabel_->textHeight()) / 2 + 4);
  textLabel_->setFontSize(TEXT_SIZE * scale);
  textLabel_->setText(text_);
  // The scroller is as tall as its text up to MAX_TEXT_HEIGHT, and longer text scrolls. The
  // content piece and the footer follow: a text 100 high gives a content piece of 136, with the
  // footer right below it.
  const float textHeight = std::min(textLabel_->textHeight(), MAX_TEXT_HEIGHT);
  scroller_->setSize(scroller_->viewWidth(), textHeight);
  scroller_->updateContentSize();
  // The previous question may have been left scrolled down; the new one starts at its first line.
  scroller_->setVerticalScrollPosition(0);
  const float contentHeight = textHeight + 2 * TEXT_PAD;
  content_->setSize(PANEL_WIDTH, contentHeight);
  const float footerY = HEADER_HEIGHT + contentHeight;
  footer_->setY(footerY);
  const bool info = mode_ == "info";
  confirm_->setVisible(!info);
  confirm_->setLabel(confirmLabel_.empty() ? app.transl("Ja") : confirmLabel_);
  close_->setLabel(info ? "Ok" : closeLabel_.empty() ? app.transl("Nein") : closeLabel_);
  // A label that says what its button does may be long: both shrink alike to stay inside.
  float labelSize = 30 * scale;
  // labelSize carries over from the first button to the second, so it can only go down. If confirm
  // needs 26 to fit into 220 - 2 * 12 = 196 and close needs 22, the loop ends at 22 and the next
  // one gives that size to both. Shrinking stops at 16, even if a label is still too wide.
  for (auto* button : {confirm_.get(), close_.get()}) {
    fw::TextField& label = button->labelField();
    label.setFontSize(labelSize);
    while (labelSize > 16 && label.textWidth() > BUTTON_W - 2 * BUTTON_PAD) {
      label.setFontSize(--labelSize);
    }
  }
  for (auto* button : {confirm_.get(), close_.get()}) {
    button->labelField().setFontSize(labelSize);
    button->setSize(BUTTON_W, BUTTON_H);  // centres the label again
  }
  if (info) {
    close_->setPosition((PANEL_WIDTH - BUTTON_W) / 2, footerY + BUTTON_Y);
  } else {
    confirm_->setPosition(PANEL_WIDTH / 2 - BUTTON_GAP / 2 - BUTTON_W, footerY + BUTTON_Y);
    close_->setPosition(PANEL_WIDTH / 2 + BUTTON_GAP / 2, footerY + BUTTON_Y);
  }
}

// Replaces whatever is being asked. The old callback is dropped without a call, and the new number
// in question_ makes replies meant for the old question miss. An empty mode counts as "info",
// which has a single button.
void Popup::show(const std::string& text, const std::string& title, const std::string& mode,
                 Answer callback) {
  text_ = text;
  title_ = title.empty() ? "Info" : title;
  mode_ = mode.empty() ? "info" : mode;
  // Labels from an earlier ask() must not leak into this question; empty ones fall back to the
  // translated defaults in fill().
  confirmLabel_.clear();
  closeLabel_.clear();
  callback_ = std::move(callback);  // an earlier question stays unanswered
  ++question_;
  const bool wasOpen = open_;
  open_ = true;
  listening_ = true;
  setVisible(true);
  fill();
  // An open popup takes the new question in place; a closing one grows again.
  if (!wasOpen) animateTo(true);
  if (IPlayObserver* observer = app.playObserver()) {
    // The observer may reply much later, so the reply holds only a weak reference to the popup and
    // the number of its question. A yes goes through pressMain(), which also closes an "info"
    // popup, where hide(true) would be refused.
    auto self = std::weak_ptr<DisplayObject>(shared_from_this());
    const uint64_t question = question_;
    observer->popupShown(text_, title_, mode_, [this, self, question](bool yes) {
      if (self.expired() || currentQuestion() != question) return;  // answered or replaced
      if (yes) {
        pressMain();
      } else {
        hide(false);
      }
    });
  }
}

void Popup::ask(const std::string& text, const std::string& title, const std::string& confirmLabel,
                const std::string& closeLabel, Answer callback) {
  // show() clears both labels, so they are set after it and fill() runs a second time to fit them.
  show(text, title, "choice", std::move(callback));
  confirmLabel_ = confirmLabel;
  closeLabel_ = closeLabel;
  fill();
}

void Popup::hide(bool answer) {
  // A second tap while the panel shrinks ends here, so the callback is not called twice.
  if (!listening_) return;
  listening_ = false;
  // A hidden confirm button does not answer.
  if (answer && mode_ == "info") {
    // Listening resumes and the popup stays open, so its close button can still be pressed.
    listening_ = true;
    return;
  }
  open_ = false;
  // The callback is moved out and called last, when the popup already counts as closed. It may
  // therefore call show() itself: that finds open_ false and grows the panel again. Called any
  // earlier, it would have its new question closed by the lines that follow.
  auto callback = std::move(callback_);
  callback_ = nullptr;
  animateTo(false);
  if (callback) callback(answer);
}

void Popup::withdraw(uint64_t question) {
  // The number must match, so withdrawing a question that has since been replaced leaves the newer
  // one standing.
  if (!open_ || question != question_) return;
  listening_ = false;
  open_ = false;
  callback_ = nullptr;
  animateTo(false);
}

void Popup::pressMain() {
  // Maps to the button that matters in the current mode: confirm for a choice, close for an "info"
  // popup.
  if (open_) hide(mode_ != "info");
}

void Popup::animateTo(bool open) {
  // Without a panel there is nothing to animate or to report the end, so closing hides the view at
  // once.
  if (!panel_) {
    if (!open) setVisible(false);
    return;
  }
  // The dimming stops taking touches as soon as closing begins, so the screen beneath can be used
  // while the panel still shrinks.
  dim_->setTouchable(open);
  const double time = lessMotion() ? SHORT_FADE : GROW_TIME;
  const modal::Zoom how{static_cast<float>(app.stageScaleY()), DIM_ALPHA, time, time, lessMotion()};
  modal::zoom(app.juggler(), *dim_, *panel_, open, how, lifetime, [this, open] {
    // open_ is checked again at the end, so a question shown in the meantime is not hidden by the
    // end of the earlier closing.
    if (!open && !open_) setVisible(false);
  });
}

}  // namespace vedra
