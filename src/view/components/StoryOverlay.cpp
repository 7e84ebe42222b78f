/*
 * Carries a story page through its stay: it waits for the background texture, lets the subclass
 * build the page, fades it in, and on close fades it out, hides it and dispatches the close event.
 * Tweens are registered on the page itself, so closing can clear them together, and callbacks go
 * through lifetime, which ends when the view is dropped.
 */
#include "view/components/StoryOverlay.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "view/components/ScreenPictures.h"

namespace vedra {

// closedEvent is kept as a bare pointer, so the string must outlive the page; a literal or a
// static constant does.
StoryOverlay::StoryOverlay(ViewHost& host, NodePtr storyNode, const char* name,
                           std::string background, std::string file, const char* closedEvent)
    : MainView(host),
      node(std::move(storyNode)),
      background_(std::move(background)),
      file_(std::move(file)),
      closedEvent_(closedEvent) {
  setName(name);
}

void StoryOverlay::buildView() {
  screens::whenTexture(app.assets(), background_, file_, lifetime.wrap([this] {
                         // forward_ doubles as the mark of a built page, so buildPage() has to
                         // call addForwardButton() for the page to be built only once.
                         if (stage() && !forward_) buildPage();
                       }));
}

void StoryOverlay::dropView() {
  lifetime.reset();  // nothing pending reaches a page that is gone
  forward_.reset();
  MainView::dropView();
  // The texture goes last, after the base class has dropped the view that showed it.
  app.assets().removeTexture(background_);
}

void StoryOverlay::addBackground() {
  addChild(screens::stageBackground(app.assets(), background_, *stage()));
}

void StoryOverlay::addForwardButton() {
  forward_ = screens::forwardButton(app.assets(), static_cast<float>(app.stageScaleY()), *stage());
  forward_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { close(); });
  addChild(forward_);
}

// shown is optional; it is wrapped in lifetime, so it does not run on a page dropped during the
// fade.
void StoryOverlay::fadeIn(std::function<void()> shown) {
  setAlpha(0);
  fw::Tween tween(this, fadeTime());
  tween.animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1);
  if (shown) tween.onComplete(lifetime.wrap(std::move(shown)));
  tween.setGuard(lifetime);
  app.juggler().add(std::move(tween));
}

void StoryOverlay::close() {
  if (closing_) return;
  closing_ = true;
  if (forward_) forward_->setTouchable(false);  // a page still loading closes as well
  // Without this a fade-in still running would pull alpha up against the fade-out, which starts
  // from the alpha reached so far.
  app.juggler().removeTweens(this);
  app.juggler().add(fw::Tween(this, fadeTime())
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
                        .onComplete(lifetime.wrap([this] {
                          setVisible(false);
                          dispatchEventWith(closedEvent_);
                        }))
                        .setGuard(lifetime));
}

double StoryOverlay::fadeTime() const {
  return lessMotion() ? SHORT_FADE : FADE;
}

bool StoryOverlay::handleOverlayKey(const fw::KeyEvent& key) {
  // Fading out, it still lies over everything and takes the keys.
  if (!closing_ && (isCloseKey(key) || (isForwardKey(key) && forward_ && forward_->touchable()))) {
    close();
  }
  return true;
}

}  // namespace vedra
