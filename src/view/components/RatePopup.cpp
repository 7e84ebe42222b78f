/*
 * Builds a panel of centred texts with a store button and a share button, laid out by a running y
 * that each text pushes down by its measured height. The view starts hidden and transparent;
 * show() makes it visible and fades it in. Taps are handed to the app, which opens the store or
 * the sharing.
 */
#include "view/components/RatePopup.h"

#include <algorithm>

#include "App.h"
#include "Config.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"

namespace vedra {
namespace {
constexpr float MARGIN = 50;      // design units, left and right of the texts
constexpr float DIVIDER_Y = 330;  // the panel's line between rating and sharing
}  // namespace

RatePopup::RatePopup(App& game) : MainView(game), game_(game) {
  setName("RatePopup");
  setVisible(false);
  setAlpha(0);
}

void RatePopup::buildView() {
  const float s = static_cast<float>(app.stageScaleY());
  AssetManager& assets = app.assets();
  auto background = addChild(std::make_shared<fw::Image>(assets.getTexture("rate_popup_bg")));
  background->setSize(WIDTH * s, HEIGHT * s);
  float y = 44 * s;
  // Adds one wrapped text at y and moves y below it, with after as the gap, so a longer
  // translation shifts what follows.
  auto line = [&](const std::string& text, const char* font, float size, uint32_t color,
                  float after) {
    auto label = addChild(
        std::make_shared<fw::TextField>((WIDTH - 2 * MARGIN) * s, 0, text, font, size * s, color));
    label->setWordWrap(true);
    label->setAlign(fw::TextAlign::Center);
    label->setPosition(MARGIN * s, y);
    label->setTouchable(false);
    y += label->textHeight() + after * s;
  };
  line(app.transl("ratepopup_title1"), "HelvBd", 34, 0xF2F6FF, 6);
  line(app.transl("ratepopup_title2"), "HelvLt", 26, 0xC9D6EE, 26);
  line(app.transl("ratepopup_rateus"), "HelvLt", 26, 0xE6ECF5, 12);
  SettingsModel* settings = game_.settingsModel();
  // Without settings the English store picture is used.
  const bool german = settings && settings->getSettingText("language") == "de";
  store_ = addChild(
      std::make_shared<fw::Button>(assets.getTexture(german ? "rate_store_de" : "rate_store_en")));
  store_->setSize(300 * s, 86 * s);
  // The name is more than a label: the tap handler reads it back to choose the store.
  store_->setName(Config::getInstance().os() == "ios" ? "apple" : "google");
  store_->setPosition((WIDTH - 300) / 2 * s, y);
  store_->addEventListener(fw::Button::TRIGGERED, lifetime.wrap([this](fw::Event&) {
    game_.gotoStore(store_->name() == "apple" ? "ios" : "android");
  }));
  // Sharing sits below the panel's dividing line, whatever the texts above took.
  y = std::max(y + 86 * s, DIVIDER_Y * s) + 22 * s;
  // With s = 1, a store button at y = 200 ends at 286, so the line at 330 counts and this text
  // starts at 352. A button at 260 ends at 346, and the text starts at 368.
  line(app.transl("ratepopup_sharetitle1"), "HelvBd", 28, 0xF2F6FF, 4);
  line(app.transl("ratepopup_sharetitle2"), "HelvLt", 24, 0xC9D6EE, 12);
  share_ = addChild(std::make_shared<fw::Button>(assets.getTexture("fb")));
  share_->setSize(80 * s, 80 * s);
  share_->setPosition((WIDTH - 80) / 2 * s, y);
  share_->addEventListener(fw::Button::TRIGGERED,
                           lifetime.wrap([this](fw::Event&) { game_.openShare(); }));
}

void RatePopup::dropView() {
  store_.reset();
  share_.reset();
  MainView::dropView();
}

void RatePopup::show() {
  setVisible(true);
  // A repeated show() replaces the running fade, and the new one goes on from the current alpha.
  app.juggler().removeTweens(this);
  app.juggler().add(
      fw::Tween(this, lessMotion() ? SHORT_FADE : FADE_IN)
          .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1.0f)
          .setGuard(lifetime));
}

}  // namespace vedra
