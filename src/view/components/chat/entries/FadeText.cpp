/*
 * Plays one line of text over a dark full-screen backdrop as a chain of tweens: buildView() starts
 * the fade-in, its completion hides the chat and adds the fade-out, and that one ends in finish(),
 * which hands control back through hooks_.faded. The close key jumps straight to the same end
 * state. The tweens are registered under this object, so one removeTweens() call clears the chain.
 * ran_ and done_ outlast dropView(), so a rebuilt view does not play the line a second time.
 */
#include "view/components/chat/entries/FadeText.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "utils/AssetManager.h"

namespace vedra {

FadeText::FadeText(ViewHost& host, NodePtr textNode, Hooks hooks)
    : MainView(host), node(std::move(textNode)), hooks_(std::move(hooks)) {
  setName("FadeText");
}

void FadeText::buildView() {
  const float W = stage()->stageWidth();
  const float H = stage()->stageHeight();
  const float sy = static_cast<float>(app.stageScaleY());

  backdrop_ = addChild(std::make_shared<fw::Image>(app.assets().getTexture("trans")));
  backdrop_->setSize(W, H);
  backdrop_->setAlpha(0);
  const std::string id = node ? node->text("text_id") : "";
  text_ = std::make_shared<fw::TextField>(W, 0, id.empty() ? "" : app.transl(id), "Lato-Light",
                                          textSize(46), 0xFFFFFF);
  text_->setAlign(fw::TextAlign::Center);
  text_->setLetterSpacing(-2 * sy);
  // A line wider than the screen (a larger text size) wraps inside a margin instead of being cut.
  const float margin = 40 * static_cast<float>(app.stageScaleX());
  if (text_->textWidth() > W) {
    text_->setWordWrap(true);
    text_->setSize(W - 2 * margin, 0);
    text_->setX(margin);
  }
  text_->setY(H * 0.4f);
  text_->setAlpha(0);
  text_->setTouchable(false);
  addChild(text_);
  if (ran_) {
    // Shown again after the layers moved: the backdrop alone, the story has gone on.
    backdrop_->setAlpha(1);
    return;
  }
  ran_ = true;

  // Both tweens start together: the backdrop is full at 1.0 s, the text fades in from 1.5 s to 3.5
  // s. The fade-out is added on completion, waits 3.5 s and ends at 8.5 s, when finish() runs.
  auto& juggler = app.juggler();
  juggler.add(
      fw::Tween(this, BACKDROP_IN)
          .animate(backdrop_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .setGuard(lifetime));
  juggler.add(fw::Tween(this, TEXT_IN)
                  .setDelay(TEXT_DELAY)
                  .animate(text_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
                  .onComplete(lifetime.wrap([this] {
                    if (hooks_.hideChat) hooks_.hideChat();
                    app.juggler().add(fw::Tween(this, TEXT_OUT)
                                          .setDelay(TEXT_SHOWN)
                                          .animate(text_.get(), &fw::DisplayObject::alpha,
                                                   &fw::DisplayObject::setAlpha, 0)
                                          .onComplete(lifetime.wrap([this] { finish(); }))
                                          .setGuard(lifetime));
                  }))
                  .setGuard(lifetime));
}

void FadeText::finish() {
  // done_ is set before the hook runs, so faded is called once at most, even if the hook leads
  // back here.
  if (done_) return;
  done_ = true;
  if (hooks_.faded) hooks_.faded();
}

bool FadeText::handleOverlayKey(const fw::KeyEvent& key) {
  // While the line runs each key is consumed, also those that do not close it.
  if (!isRunning()) return false;
  if (isCloseKey(key)) {
    app.juggler().removeTweens(this);
    if (backdrop_) backdrop_->setAlpha(1);
    if (text_) text_->setAlpha(0);
    if (hooks_.hideChat) hooks_.hideChat();
    finish();
  }
  return true;
}

void FadeText::leave(std::function<void()> gone) {
  app.juggler().removeTweens(this);
  if (!backdrop_) {
    // With no backdrop to fade, gone is still posted to the loop and not called from inside
    // leave().
    if (gone) app.loop().post(lifetime.wrap(std::move(gone)));
    return;
  }
  if (text_) text_->setAlpha(0);
  fw::Tween out(this, BACKDROP_OUT);
  out.animate(backdrop_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
      .setGuard(lifetime);
  if (gone) out.onComplete(lifetime.wrap(std::move(gone)));
  app.juggler().add(std::move(out));
}

void FadeText::dropView() {
  // The tweens hold raw pointers to both objects, so the lifetime that guards them ends first.
  lifetime.reset();
  backdrop_.reset();
  text_.reset();
  MainView::dropView();
}

}  // namespace vedra
