#pragma once
// How the modal panels (the popup, the Skipcoins overlay) come and go: the screen beneath dims
// while the panel grows out of nothing with a swing, and the panel shrinks back into nothing
// while the dimming lifts; with less motion the panel only fades, at its full size. One place,
// so every modal panel moves alike. UI thread only.
#include <functional>
#include <memory>

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/core/Lifetime.h"
#include "framework/display/DisplayObject.h"
#include "framework/display/Image.h"
#include "utils/AssetManager.h"
#include "view/ViewHost.h"

namespace vedra::modal {

struct Zoom {
  float scale = 1;          // the panel's size while open
  float dimAlpha = 0;       // the dimming's alpha while open
  double seconds = 0.7;     // the panel growing or shrinking (or fading)
  double dimSeconds = 0.7;  // the dimming fading
  bool fadeOnly = false;    // less motion: no growing and shrinking
};

// The dimming over the whole stage, transparent until its panel opens. It takes every touch,
// so nothing beneath can be used while the panel is up.
inline std::shared_ptr<fw::Image> dimLayer(ViewHost& app) {
  auto dim = std::make_shared<fw::Image>(app.assets().getTexture("trans"));
  dim->setSize(640 * static_cast<float>(app.stageScaleX()),
               1136 * static_cast<float>(app.stageScaleY()));
  dim->setAlpha(0);
  return dim;
}

// Cancels what moved the two before, then opens (from nothing) or closes them; done runs when
// the panel is fully there or gone. Everything is guarded by the view's lifetime.
inline void zoom(fw::Juggler& juggler, fw::DisplayObject& dim, fw::DisplayObject& panel, bool open,
                 const Zoom& how, const fw::Lifetime& guard, std::function<void()> done = {}) {
  juggler.removeTweens(&panel);
  juggler.removeTweens(&dim);
  if (open || how.fadeOnly) panel.setScale(how.fadeOnly ? how.scale : 0);
  if (open) panel.setAlpha(0);
  juggler.add(fw::Tween(&dim, how.dimSeconds)
                  .animate(&dim, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha,
                           open ? how.dimAlpha : 0.0f)
                  .setGuard(guard));
  fw::Tween grow(&panel, how.seconds,
                 how.fadeOnly ? fw::Easing::linear() : fw::Easing::backInOut());
  if (!how.fadeOnly) {
    const double size = open ? how.scale : 0;
    grow.animate(&panel, &fw::DisplayObject::scaleX, &fw::DisplayObject::setScaleX, size)
        .animate(&panel, &fw::DisplayObject::scaleY, &fw::DisplayObject::setScaleY, size);
  }
  grow.animate(&panel, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, open ? 1.0f : 0.0f)
      .setGuard(guard);
  if (done) grow.onComplete(std::move(done));
  juggler.add(std::move(grow));
}

}  // namespace vedra::modal
