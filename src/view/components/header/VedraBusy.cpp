/*
 * Shows a line of text in one of two colours and stores the matching status. The colours are read
 * once, at construction, from the active chat type; setText then starts the fade if needed, swaps
 * text and colour at once and writes the setting when a settings model exists.
 */
#include "view/components/header/VedraBusy.h"

#include "App.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/display/TextField.h"
#include "model/SettingsModel.h"

namespace vedra {
namespace {
uint32_t paletteColor(App& game, const char* key, uint32_t fallback) {
  ChatTypePtr type = game.activeChatType();
  return type ? type->color(key, fallback) : fallback;
}
}  // namespace

VedraBusy::VedraBusy(App& game, float width, float fontSize)
    : MainView(game),
      COLOR_BUSY(paletteColor(game, "header_busy", 0xFF6A5E)),
      COLOR_ON(paletteColor(game, "header_on", 0x5FD38D)),
      game_(game) {
  label_ = addChild(std::make_shared<fw::TextField>(width, 0, "", "HelvLt", fontSize, COLOR_ON));
  label_->setAlpha(0);
  label_->setTouchable(false);
}

void VedraBusy::setText(const std::string& text, bool isBusy) {
  // Only a fully transparent label fades in. A second call before the alpha has risen replaces the
  // waiting tween instead of adding another.
  if (label_->alpha() <= 0) {
    game_.juggler().removeTweens(label_.get());
    game_.juggler().add(
        fw::Tween(label_, FADE_IN)
            .animate(label_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1.0f)
            .setGuard(lifetime));
  }
  label_->setText(text);
  label_->setColor(isBusy ? COLOR_BUSY : COLOR_ON);
  if (SettingsModel* settings = game_.settingsModel()) {
    settings->setSetting("vedra_status", isBusy ? "offline" : "online");
  }
}

}  // namespace vedra
