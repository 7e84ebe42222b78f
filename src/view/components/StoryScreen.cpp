/*
 * Builds a screen once its texture is there, keeps it hidden, and fades it in and out as it is
 * shown and left. A show() that comes too early is remembered in wanted_ and carried out right
 * after the build. built_ and open_ are separate, so a screen that was left keeps its parts for
 * the next show; dropping the view clears both.
 */
#include "view/components/StoryScreen.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "view/components/ScreenPictures.h"

namespace vedra {

StoryScreen::StoryScreen(ViewHost& host, const char* name, std::string texture,
                         std::string source)
    : MainView(host), texture_(std::move(texture)), source_(std::move(source)) {
  setName(name);
  setVisible(false);
}

void StoryScreen::buildView() {
  // With the texture already loaded this runs at once, inside buildView(); otherwise the view may
  // have left the stage by then, hence the check.
  screens::whenTexture(app.assets(), texture_, source_, lifetime.wrap([this] {
                         if (built_ || !stage()) return;
                         built_ = true;
                         builtTextScale_ = app.textScale();
                         buildScreen();
                         if (wanted_) open();
                       }));
}

void StoryScreen::dropView() {
  lifetime.reset();
  built_ = wanted_ = open_ = false;
  MainView::dropView();
}

void StoryScreen::show() {
  if (!built_) {
    wanted_ = true;  // opens once its pictures are there
    return;
  }
  open();
}

void StoryScreen::open() {
  wanted_ = false;
  if (open_) return;  // a second game over leaves the open screen as it is
  if (builtTextScale_ != app.textScale()) {
    // The player changed the text size since the screen was made: make it again at the new one.
    removeChildren();
    builtTextScale_ = app.textScale();
    buildScreen();
  }
  open_ = true;
  // Takes off a fade-out still running from leave(), which would otherwise work against the new
  // fade-in. It must precede fadeTo() and opened(), whose tweens have the same owner.
  app.juggler().removeTweens(this);
  setAlpha(0);
  setVisible(true);
  fadeTo(this, 1, FADE_IN);
  opened();
}

void StoryScreen::leave(std::function<void()> done) {
  if (!open_) return;
  // Cleared at the start of the fade, so a second leave() does nothing and a show() during the
  // fade opens the screen again.
  open_ = false;
  app.juggler().removeTweens(this);
  app.juggler().add(fw::Tween(this, FADE_OUT)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
                        .onComplete(lifetime.wrap([this, done = std::move(done)] {
                          setVisible(false);
                          if (done) done();
                        }))
                        .setGuard(lifetime));
}

// The tween is owned by the screen whichever part it animates, so removeTweens(this) also stops
// the fades of single parts.
void StoryScreen::fadeTo(fw::DisplayObject* part, float alpha, double seconds, double delay) {
  app.juggler().add(
      fw::Tween(this, seconds)
          .setDelay(delay)
          .animate(part, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, alpha)
          .setGuard(lifetime));
}

}  // namespace vedra
