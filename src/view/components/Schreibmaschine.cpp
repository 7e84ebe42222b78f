/*
 * Types a story node's text onto a page one character at a time, driven by a chain of delayed
 * calls. The base class calls buildPage, whose fade-in ends in startTyping; from there each
 * typeNext advances next_, redraws through showTyped and schedules its successor until showForward
 * ends the chain. What is on display is derived afresh from characters_, next_ and titleLength_,
 * so skipping ahead only means moving next_ to the end and redrawing.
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

Schreibmaschine::Schreibmaschine(ViewHost& host, NodePtr pageNode)
    : StoryOverlay(host, std::move(pageNode), "Schreibmaschine", "bg_sm",
                   "assets/graphics/content/bgs/bg_sm.jpg", EVENT_SCHREIBMASCHINECLOSED) {}

Schreibmaschine::~Schreibmaschine() = default;

// The null label_ left here is what typeNext, showWhole, typedText and the key handler test before
// they touch the page.
void Schreibmaschine::dropView() {
  scroller_.reset();
  label_.reset();
  title_.reset();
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

  const bool titlePage = isTitlePage();
  const uint32_t red = app.lookColor("page_title", TITLE_PAGE_RED);
  label_ = std::make_shared<fw::TextField>(W - 100 * sy, 0, "", "Lato-Light",
                                           textSize(titlePage ? 34 : TEXT_SIZE),
                                           titlePage ? red : 0xFFFFFF);
  label_->setWordWrap(true);
  label_->setAlign(titlePage ? fw::TextAlign::Center : fw::TextAlign::Left);
  // The scroller itself sits margin below the top, so it is subtracted: with H 1000 and sy 1 the
  // label is at 275 inside it, 300 on the stage.
  label_->setPosition(50 * sy, titlePage ? H * 0.3f - margin : 50 * sy);
  label_->setTouchable(false);
  scroller_->content()->addChild(label_);
  if (!titlePage) {
    title_ = std::make_shared<fw::TextField>(W - 100 * sy, 0, "", "Lato-Regular",
                                             textSize(TITLE_SIZE), 0xFFFFFF);
    title_->setWordWrap(true);
    title_->setPosition(50 * sy, 50 * sy);
    title_->setTouchable(false);
    scroller_->content()->addChild(title_);
  }

  // Must come before typing can start, as showForward uses the button without a null check.
  addForwardButton();
  fadeIn([this] { startTyping(); });
}

void Schreibmaschine::startTyping() {
  const std::string id = node ? node->text("text_id") : "";
  // Decoded to whole code points, so a step never cuts a multi-byte character in half.
  characters_ = fw::Utf8::decode(id.empty() ? "" : app.transl(id));
  next_ = 0;
  started_ = true;
  // A short first line ahead of the text is the page's title.
  const size_t lineEnd = characters_.find(U'\n');
  // A first line of 60 characters is still a title, one of 61 is not; nor is an empty first line
  // or a text without a line break.
  titleLength_ =
      title_ && lineEnd != std::u32string::npos && lineEnd > 0 && lineEnd <= LONGEST_TITLE ? lineEnd
                                                                                           : 0;
  if (characters_.empty()) {
    showForward();
    return;
  }
  app.juggler().delayCall(lifetime.wrap([this] { typeNext(); }), FIRST_DELAY, this);
}

// For "Ab\ncd" titleLength_ is 2 and body 3: at next_ 2 or 3 only "Ab" shows, at 4 the label gets
// "c". The label's y is reset each time because the title may wrap onto more lines as it grows.
void Schreibmaschine::showTyped() {
  const size_t split = std::min(next_, titleLength_);
  if (title_) title_->setText(fw::Utf8::encode(characters_.substr(0, split)));
  // The line break after the title is the title's own end; the text starts below it.
  const size_t body = titleLength_ > 0 ? titleLength_ + 1 : 0;
  label_->setText(next_ > body ? fw::Utf8::encode(characters_.substr(body, next_ - body)) : "");
  if (title_ && titleLength_ > 0) label_->setY(title_->y() + title_->textHeight());
  scroller_->updateContentSize();
}

void Schreibmaschine::typeNext() {
  if (!label_ || next_ >= characters_.size()) return;
  ++next_;
  showTyped();
  // Read after showTyped, which has updated the content size, so the new line counts.
  const float bottom = scroller_->maxVerticalScrollPosition();
  if (!scroller_->isDragging() && scroller_->verticalScrollPosition() < bottom) {
    // With less motion the page jumps to the new line instead of gliding there.
    scroller_->scrollToPosition(NAN, bottom, lessMotion() ? 0 : FOLLOW);
  }
  if (next_ < characters_.size()) {
    // A negative speed becomes 0.
    const double speed = std::max(0.0, node ? node->number("text_speed", 0.05) : 0.05);
    app.juggler().delayCall(lifetime.wrap([this] { typeNext(); }), speed, this);
  } else {
    showForward();
  }
}

// Works before or after the last character: a touchable button means showForward has already run,
// so the close is scheduled here; otherwise showForward does it. The wait is 0.5 + 0.2 = 0.7 s.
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
  app.juggler().add(
      fw::Tween(this, BUTTON_FADE)
          .setDelay(BUTTON_DELAY)
          .animate(forward, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .setGuard(lifetime));
}

void Schreibmaschine::showWhole() {
  if (!label_ || isTyped()) return;
  app.juggler().removeTweens(this);  // the fade-in and the next character
  // The cancelled fade-in would otherwise leave the page partly transparent.
  setAlpha(1);
  if (!started_) {
    startTyping();
    app.juggler().removeTweens(this);  // its first character: all come now
    if (isTyped()) return;             // an empty page, its button already on the way
  }
  next_ = characters_.size();
  showTyped();
  showForward();
}

// A closing page is left alone, since showWhole would set it back to full opacity.
bool Schreibmaschine::handleOverlayKey(const fw::KeyEvent& key) {
  if (isCloseKey(key) && !closing() && label_ && !isTyped()) {
    showWhole();
    return true;
  }
  return StoryOverlay::handleOverlayKey(key);
}

std::string Schreibmaschine::typedText() const {
  if (!label_) return "";
  if (!title_ || titleLength_ == 0) return label_->text();
  const std::string title = title_->text();
  // Puts back the line break that neither field holds, once it has been typed.
  return next_ > titleLength_ ? title + "\n" + label_->text() : title;
}

}  // namespace vedra
