/*
 * Draws a right-aligned number beside a coin, with a button behind both that toggles the currency
 * shop. The number is read from the settings in show() and again each time the game reports a
 * finished payment, even while the widget is hidden.
 */
#include "view/components/header/Currency.h"

#include "App.h"
#include "control/ChatController.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"

namespace vedra {

Currency::Currency(App& game, float s) : MainView(game), game_(game) {
  const float coinSize = 36 * s;
  const float gap = 8 * s;
  const uint32_t color =
      game.activeChatType() ? game.activeChatType()->color("header_user") : 0xFFFFFF;
  label_ = addChild(
      std::make_shared<fw::TextField>(WIDTH * s - coinSize - gap, 0, "0", "HelvBd", 30 * s, color));
  label_->setAlign(fw::TextAlign::Right);
  label_->setY((HEIGHT * s - label_->textHeight()) / 2);
  label_->setTouchable(false);
  coin_ = addChild(std::make_shared<fw::Image>(game.assets().getTexture("currency_icon_header")));
  coin_->setSize(coinSize, coinSize);
  coin_->setX(WIDTH * s - coinSize);
  // At scale 1 this leaves (60 - 36) / 2 = 12 units above the coin.
  coin_->setY((HEIGHT - 36) * s / 2);
  coin_->setTouchable(false);
  // The whole widget takes the tap, not only the glyphs.
  hit_ = addChildAt(std::make_shared<fw::Button>(), 0);
  hit_->setSize(WIDTH * s, HEIGHT * s);
  hit_->setDownScale(1);
  hit_->addEventListener(fw::Button::TRIGGERED,
                         lifetime.wrap([this](fw::Event&) { game_.toggleCurrencyShop(); }));
  // The listener is registered on the game, not on this widget, so its id is kept for the
  // destructor to remove it.
  paymentListener_ = game.addEventListener(ChatController::PAYMENT_WAS_FINISHED,
                                           lifetime.wrap([this](fw::Event&) { loadCurrency(); }));
  setVisible(false);
}

Currency::~Currency() {
  game_.removeEventListener(ChatController::PAYMENT_WAS_FINISHED, paymentListener_);
}

void Currency::show() {
  ChatTypePtr type = game_.activeChatType();
  // Once visible, a further call returns before the balance is read again.
  if ((type && !type->isDefault()) || visible()) return;
  loadCurrency();
  setVisible(true);
}

void Currency::loadCurrency() {
  SettingsModel* settings = game_.settingsModel();
  // Without settings the balance reads as 0.
  currency_current = settings ? settings->getSettingInt("premium_currency") : 0;
  label_->setText(std::to_string(currency_current));
}

}  // namespace vedra
