/*
 * Types a story text onto a full-screen page one character at a time and brings in the forward
 * button after the last one. Control runs as a chain: the page is built, fades in, typing starts,
 * and a typing step books the next one until next_ reaches the end of characters_. The delayed
 * calls are wrapped in lifetime, which the base class resets when the page is dropped.
 */
#include "view/components/Schreibmaschine.h"

#include <algorithm>
#include <cmath>

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "framework/display/Utf8.h"

namespace vedra {
namespace {

constexpr uint32_t TITLE_RED = 0xBE0000;

}  // namespace

Schreibmaschine::Schreibmaschine(ViewHost& host, NodePtr pageNode)
    : StoryOverlay(host, std::move(pageNode), "Schreibmaschine", "bg_sm",
                   "assets/graphics/content/bgs/bg_sm.jpg", EVENT_SCHREIBMASCHINECLOSED) {}

Schreibmaschine::~Schreibmaschine() = default;

void Schreibmaschine::dropView() {
  scroller_.reset();
  label_.reset();
  StoryOverlay::dropView();  // no character is typed into a page that is gone
}

void Schreibmaschine::buildPage() {
  const float W = stage()->stageWidth();
  const float H = stage()->stageHeight();
  const float sy = static_cast<float>(app.stageScaleY());

  addBackground();

  const float margin = 25 * sy;
  scroller_ = std::make_shared<fw::ScrollContainer>(W, H - 2 * margin);
  scroller_->setY(margin);
  addChild(scroller_);

  const bool title = isTitlePage();
  label_ = std::make_shared<fw::TextField>(W - 100 * sy, 0, "", "Lato-Light",
                                           textSize(title ? 34 : 30), title ? TITLE_RED : 0xFFFFFF);
  label_->setWordWrap(true);
  label_->setAlign(title ? fw::TextAlign::Center : fw::TextAlign::Left);
  // The label lies inside the scroller, which starts at margin, so the title subtracts it: with H
  // 1000 and sy 1 it gets 275 in the content and stands at 300 on the stage.
  label_->setPosition(50 * sy, title ? H * 0.3f - margin : 50 * sy);
  label_->setTouchable(false);
  scroller_->content()->addChild(label_);

  // The button has to exist before typing starts, because showForward() uses it without a null
  // check.
  addForwardButton();
  fadeIn([this] { startTyping(); });
}

void Schreibmaschine::startTyping() {
  const std::string id = node ? node->text("text_id") : "";
  characters_ = fw::Utf8::decode(id.empty() ? "" : app.transl(id));
  next_ = 0;
  // Tells an empty text that is done from a page that has not begun; in both next_ and the length
  // are 0.
  started_ = true;
  if (characters_.empty()) {
    showForward();
    return;
  }
  app.juggler().delayCall(lifetime.wrap([this] { typeNext(); }), FIRST_DELAY, this);
}

void Schreibmaschine::typeNext() {
  if (!label_ || next_ >= characters_.size()) return;
  label_->setText(label_->text() + fw::Utf8::encode(characters_[next_++]));
  // The content is measured again before the bottom is read, or the scroll would stop short of a
  // line just begun.
  scroller_->updateContentSize();
  const float bottom = scroller_->maxVerticalScrollPosition();
  if (!scroller_->isDragging() && scroller_->verticalScrollPosition() < bottom) {
    // With less motion the page jumps to the new line instead of gliding there.
    scroller_->scrollToPosition(NAN, bottom, lessMotion() ? 0 : FOLLOW);
  }
  if (next_ < characters_.size()) {
    // Seconds between characters, negative values raised to 0. At 0.05 a text of 200 characters
    // ends 199 * 0.05 = 9.95 s after its first.
    const double speed = std::max(0.0, node ? node->number("text_speed", 0.05) : 0.05);
    app.juggler().delayCall(lifetime.wrap([this] { typeNext(); }), speed, this);
  } else {
    showForward();
  }
}

// Works before and after the typing ends: the flag is read by showForward(), and a touchable
// button means that has already run. The wait of 0.5 + 0.2 = 0.7 s lets the button fade in first.
void Schreibmaschine::forwardWhenTyped() {
  forwardWhenTyped_ = true;
  if (forwardButton() && forwardButton()->touchable()) {
    app.juggler().delayCall(lifetime.wrap([this] { close(); }), BUTTON_DELAY + BUTTON_FADE, this);
  }
}

void Schreibmaschine::showForward() {
  fw::Button* forward = forwardButton().get();
  forward->setTouchable(true);
  if (forwardWhenTyped_) {
    app.juggler().delayCall(lifetime.wrap([this] { close(); }), BUTTON_DELAY + BUTTON_FADE, this);
  }
  // The tween belongs to the page, not the button, so the removeTweens(this) in close() stops it
  // too.
  app.juggler().add(
      fw::Tween(this, BUTTON_FADE)
          .setDelay(BUTTON_DELAY)
          .animate(forward, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .setGuard(lifetime));
}

std::string Schreibmaschine::typedText() const {
  return label_ ? label_->text() : "";
}

}  // namespace vedra
