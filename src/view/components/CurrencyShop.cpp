#include "view/components/CurrencyShop.h"

#include "App.h"
#include "control/ChatController.h"
#include "framework/animation/Easing.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextField.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"
#include "view/components/CurrencyShopShare.h"

namespace vedra {
namespace {
constexpr float PADDING = 40;  // design units inside the panel
constexpr float BOX_W = 220, BOX_H = 90;

std::shared_ptr<fw::TextField> centred(fw::Sprite& panel, float y, const std::string& text,
                                       const char* font, float size, uint32_t color) {
  auto label = panel.addChild(std::make_shared<fw::TextField>(
      CurrencyShop::PANEL_WIDTH - 2 * PADDING, 0, text, font, size, color));
  label->setWordWrap(true);
  label->setAlign(fw::TextAlign::Center);
  label->setPosition(PADDING, y);
  label->setTouchable(false);
  return label;
}
}  // namespace

CurrencyShop::CurrencyShop(App& game) : MainView(game), game_(game) {
  setName("CurrencyShop");
  setVisible(false);
  paymentListener_ = game.addEventListener(ChatController::PAYMENT_WAS_FINISHED,
                                           lifetime.wrap([this](fw::Event&) { loadCurrency(); }));
}

CurrencyShop::~CurrencyShop() {
  game_.removeEventListener(ChatController::PAYMENT_WAS_FINISHED, paymentListener_);
}

void CurrencyShop::buildView() {
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = static_cast<float>(app.stageScaleY());
  AssetManager& assets = app.assets();
  // Takes every touch: neither the chat nor the header can be used while it is up.
  dim_ = addChild(std::make_shared<fw::Image>(assets.getTexture("trans")));
  dim_->setSize(640 * sx, 1136 * sy);
  dim_->setAlpha(0);

  panel_ = addChild(std::make_shared<fw::Sprite>());
  panelBackground_ = panel_->addChild(std::make_shared<fw::Image>(assets.getTexture("shop_bg")));
  panelBackground_->setScale9Corner(40);
  float y = PADDING + 24;
  auto description = centred(*panel_, y, app.transl("currencyshop_desc"), "HelvLt", 26, 0xE6ECF5);
  y += description->textHeight() + 30;
  auto have = centred(*panel_, y, app.transl("Du hast zurzeit noch"), "HelvLt", 26, 0xC9D6EE);
  y += have->textHeight() + 12;
  auto box = panel_->addChild(std::make_shared<fw::Image>(assets.getTexture("shop_darkbg")));
  box->setScale9Corner(20);
  box->setSize(BOX_W, BOX_H);
  box->setPosition((PANEL_WIDTH - BOX_W) / 2, y);
  balance_ =
      panel_->addChild(std::make_shared<fw::TextField>(BOX_W, 0, "0", "HelvBd", 54, 0xFFD97A));
  balance_->setAlign(fw::TextAlign::Center);
  balance_->setTouchable(false);
  balance_->setX(box->x());
  loadCurrency();
  balance_->setY(y + (BOX_H - balance_->textHeight()) / 2);
  y += BOX_H + 10;
  auto coins = centred(*panel_, y, app.transl("Skipcoins!"), "HelvBd", 28, 0xFFD97A);
  y += coins->textHeight() + 34;
  auto headline = centred(*panel_, y, app.transl("Unsere Apps (Ads)"), "HelvBd", 26, 0xF2F6FF);
  y += headline->textHeight() + 16;
  share_ = panel_->addChild(std::make_shared<CurrencyShopShare>(game_, 1.0f));
  share_->setY(y);
  auto placeRow = [this] { share_->setX((PANEL_WIDTH - share_->rowWidth()) / 2); };
  placeRow();
  share_->addEventListener("resize", lifetime.wrap([placeRow](fw::Event&) { placeRow(); }));
  y += share_->height() + PADDING;
  panelBackground_->setSize(PANEL_WIDTH, y);

  close_ = panel_->addChild(std::make_shared<fw::Button>(assets.getTexture("shop_btn_close")));
  close_->setSize(55, 49);
  close_->setPosition(PANEL_WIDTH - 55 - 14, 14);
  close_->setName("close");
  close_->addEventListener(fw::Button::TRIGGERED, lifetime.wrap([this](fw::Event&) { hide(); }));

  // Centred on the stage, a little right of the middle as the panel's shadow falls left.
  panel_->setPivot(PANEL_WIDTH / 2, y / 2);
  panel_->setPosition(320 * sx + 10 * sx, 568 * sy);
  panel_->setScale(open_ ? sy : 0);
}

void CurrencyShop::dropView() {
  dim_.reset();
  panel_.reset();
  panelBackground_.reset();
  balance_.reset();
  close_.reset();
  share_.reset();
  MainView::dropView();
}

void CurrencyShop::loadCurrency() {
  SettingsModel* settings = game_.settingsModel();
  currency_current = settings ? settings->getSettingInt("premium_currency") : 0;
  if (balance_) balance_->setText(std::to_string(currency_current));
}

void CurrencyShop::show() {
  if (!panel_) return;
  const float sy = static_cast<float>(app.stageScaleY());
  fw::Juggler& juggler = app.juggler();
  juggler.removeTweens(dim_.get());
  juggler.removeTweens(panel_.get());
  if (game_.isSoundActive()) app.assets().playSound("click");
  open_ = true;
  // The balance can have changed since the overlay was last open (a share, a patch, a skip).
  loadCurrency();
  setVisible(true);
  close_->setVisible(true);
  juggler.add(
      fw::Tween(dim_, OPEN_TIME)
          .animate(dim_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, DIM_ALPHA)
          .setGuard(lifetime));
  panel_->setScale(lessMotion() ? sy : 0);
  panel_->setAlpha(0);
  fw::Sprite* panel = panel_.get();
  if (lessMotion()) {
    juggler.add(fw::Tween(panel_, SHORT_FADE)
                    .animate(panel, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1.0f)
                    .setGuard(lifetime));
    return;
  }
  juggler.add(fw::Tween(panel_, OPEN_TIME, fw::Easing::backInOut())
                  .animate(panel, &fw::DisplayObject::scaleX, &fw::DisplayObject::setScaleX, sy)
                  .animate(panel, &fw::DisplayObject::scaleY, &fw::DisplayObject::setScaleY, sy)
                  .animate(panel, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1.0f)
                  .setGuard(lifetime));
}

void CurrencyShop::hide() {
  if (!panel_ || !open_) return;
  open_ = false;
  if (game_.isSoundActive()) app.assets().playSound("click");
  close_->setVisible(false);
  fw::Juggler& juggler = app.juggler();
  juggler.removeTweens(dim_.get());
  juggler.removeTweens(panel_.get());
  juggler.add(
      fw::Tween(dim_, DIM_OUT_TIME)
          .animate(dim_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0.0f)
          .setGuard(lifetime));
  fw::Sprite* panel = panel_.get();
  // With less motion the panel only fades, in place.
  const double time = lessMotion() ? SHORT_FADE : OPEN_TIME;
  fw::Tween tween = lessMotion() ? fw::Tween(panel_, time)
                                 : std::move(fw::Tween(panel_, time, fw::Easing::backInOut())
                                                 .animate(panel, &fw::DisplayObject::scaleX,
                                                          &fw::DisplayObject::setScaleX, 0.0)
                                                 .animate(panel, &fw::DisplayObject::scaleY,
                                                          &fw::DisplayObject::setScaleY, 0.0));
  juggler.add(std::move(
      tween.animate(panel, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0.0f)
          .setGuard(lifetime)
          .onComplete([this, time] {
            // The dim layer is still fading; it covers the header until it is gone.
            app.juggler().delayCall(lifetime.wrap([this] {
              if (open_) return;
              setVisible(false);
              game_.removeCurrencyShop();
            }),
                                    DIM_OUT_TIME - time, this);
          })));
}

}  // namespace vedra
