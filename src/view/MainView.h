#pragma once
// The base of every view of the game: a display container that knows the application. A view
// builds its children when it joins the stage (buildView, once per stay) and drops them when it
// leaves (dropView), so views that are not shown hold no pictures or animations. UI thread only.
#include <cstdint>

#include "framework/core/Lifetime.h"
#include "framework/display/KeyEvent.h"
#include "framework/display/Sprite.h"
#include "view/ViewHost.h"

namespace vedra {

class MainView : public fw::Sprite {
 public:
  explicit MainView(ViewHost& host);
  ~MainView() override;

  // A uniformly drawn whole number from lowest to highest, both included.
  static int64_t randomRange(int64_t lowest, int64_t highest);

  bool isBuilt() const { return built_; }

  // A key pressed while this view lies over the game as an overlay or a screen (keys go to the
  // popup, then to the overlays from the topmost down, then to the menu, then to the chat). True
  // when the view took it; an open overlay takes every key, so nothing beneath it reacts.
  virtual bool handleOverlayKey(const fw::KeyEvent& key) {
    (void)key;
    return false;
  }
  // Escape (or the phone's Back key) closes what is open; Enter presses its forward button.
  static bool isCloseKey(const fw::KeyEvent& key);
  static bool isForwardKey(const fw::KeyEvent& key);

  // With less motion, a panel or overlay that grows, shrinks, flies or slowly cross-fades comes
  // and goes with a fade this long instead.
  static constexpr double SHORT_FADE = 0.2;  // s

 protected:
  // Makes the children; runs as the view joins the stage, before its "addedToStage" goes out,
  // when they do not exist yet.
  virtual void buildView() {}
  // Lets go of them as it leaves, before its "removedFromStage". The default removes every child
  // and cancels the tweens aimed at the view.
  virtual void dropView();
  void onAddedToStage() override;
  void onRemovingFromStage() override;

  bool lessMotion() const { return app.reducedMotion(); }
  // A type size of the design, in stage units at the player's text size.
  float textSize(float designSize) const {
    return designSize * static_cast<float>(app.stageScaleY() * app.textScale());
  }

  ViewHost& app;
  // Timer and load callbacks go through it, so a view that is gone is never reached.
  fw::Lifetime lifetime;

 private:
  bool built_ = false;
};

}  // namespace vedra
