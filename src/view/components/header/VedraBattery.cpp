/*
 * Stacks three transparent pictures and fades them by level. setBatteryState turns the word into
 * an index and tweens every picture, to 1 at that index and to 0 elsewhere, so it needs no record
 * of which one was visible.
 */
#include "view/components/header/VedraBattery.h"

#include "App.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/display/Image.h"
#include "utils/AssetManager.h"

namespace vedra {

VedraBattery::VedraBattery(App& game, float width, float height) : MainView(game), game_(game) {
  for (int i = 0; i < 3; ++i) {
    levels_[i] = std::make_shared<fw::Image>(game.assets().getTexture(fw::str("battery_", i + 1)));
    levels_[i]->setSize(width, height);
    levels_[i]->setAlpha(0);
    levels_[i]->setTouchable(false);
    addChild(levels_[i]);
  }
}

void VedraBattery::setBatteryState(const std::string& state) {
  if (state == currentState_ || state == "false") return;
  currentState_ = state;
  int shown = state == "low" ? 0 : state == "medium" ? 1 : state == "high" ? 2 : -1;
  if (shown < 0) return;
  for (int i = 0; i < 3; ++i) {
    fw::Image* picture = levels_[i].get();
    // Levels set less than FADE apart would otherwise leave two tweens pulling the same alpha
    // towards different ends.
    game_.juggler().removeTweens(picture);
    game_.juggler().add(fw::Tween(levels_[i], FADE)
                            .animate(picture, &fw::DisplayObject::alpha,
                                     &fw::DisplayObject::setAlpha, i == shown ? 1.0f : 0.0f)
                            .setGuard(lifetime));
  }
}

}  // namespace vedra
