/*
 * Builds the overlay's panel when it joins the stage, then lets show() and hide() zoom it in and
 * out. They share open_, which decides whether keys are taken, how long the dimming fades and at
 * what scale a rebuilt panel starts. The balance is read from the settings at build, on show() and
 * after a finished payment. Closing takes two steps, the panel first and the rest of the dimming
 * after it; then the overlay is hidden and the game is asked to remove it.
 */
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
  // The event can arrive before the panel is built, which loadCurrency() allows for. The id is
  // kept because the listener sits on the game and the destructor has to take it off there.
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
  dim_ = addChild(modal::dimLayer(app));  // neither the chat nor the header can be used

  panel_ = addChild(std::make_shared<fw::Sprite>());
  panelBackground_ = panel_->addChild(std::make_shared<fw::Image>(assets.getTexture("shop_bg")));
  panelBackground_->setScale9Corner(40);
  // y runs down the panel in design units and grows by each text's measured height, so a
  // translation that wraps onto more lines pushes the rest down.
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
  // Fills in the balance before the next line measures the label's height to centre it in the box.
  loadCurrency();
  balance_->setY(y + (BOX_H - balance_->textHeight()) / 2);
  y += BOX_H + 10;
  auto coins = centred(*panel_, y, app.transl("Skipcoins!"), "HelvBd", 28, 0xFFD97A);
  y += coins->textHeight() + 34;
  auto headline = centred(*panel_, y, app.transl("Unsere Apps (Ads)"), "HelvBd", 26, 0xF2F6FF);
  y += headline->textHeight() + 16;
  share_ = panel_->addChild(std::make_shared<CurrencyShopShare>(game_, 1.0f));
  share_->setY(y);
  // Two tiles at scale 1 are 416 wide, so the row starts at (540 - 416) / 2 = 62. The row's
  // "resize" runs this again when its tiles change, but the panel keeps the height set below.
  auto placeRow = [this] { share_->setX((PANEL_WIDTH - share_->rowWidth()) / 2); };
  placeRow();
  share_->addEventListener("resize", lifetime.wrap([placeRow](fw::Event&) { placeRow(); }));
  y += share_->height() + PADDING;
  // The full height is known only now; as the panel's first child, the background still lies
  // beneath the rest.
  panelBackground_->setSize(PANEL_WIDTH, y);

  close_ = panel_->addChild(std::make_shared<fw::Button>(assets.getTexture("shop_btn_close")));
  close_->setSize(55, 49);
  close_->setPosition(PANEL_WIDTH - 55 - 14, 14);
  close_->setName("close");
  close_->addEventListener(fw::Button::TRIGGERED, lifetime.wrap([this](fw::Event&) { hide(); }));

  // Centred on the stage, a little right of the middle as the panel's shadow falls left.
  panel_->setPivot(PANEL_WIDTH / 2, y / 2);
  panel_->setPosition(320 * sx + 10 * sx, 568 * sy);
  // Zero until show() zooms it in; a panel rebuilt while open has its full size at once.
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
  // Without settings the balance counts as 0. The number is kept even when there is no label to
  // show it.
  currency_current = settings ? settings->getSettingInt("premium_currency") : 0;
  if (balance_) balance_->setText(std::to_string(currency_current));
}

void CurrencyShop::show() {
  if (!panel_) return;
  if (game_.isSoundActive()) app.assets().playSound("click");
  // Set before zoom() is called, which reads it to choose the dimming time.
  open_ = true;
  // The balance can have changed since the overlay was last open (a share, a patch, a skip).
  loadCurrency();
  setVisible(true);
  close_->setVisible(true);
  modal::zoom(app.juggler(), *dim_, *panel_, true, zoom(), lifetime);
}

modal::Zoom CurrencyShop::zoom() const {
  // The dimming lifts more slowly than it came: it covers the header until the panel is gone.
  return {static_cast<float>(app.stageScaleY()), DIM_ALPHA, lessMotion() ? SHORT_FADE : OPEN_TIME,
          open_ ? OPEN_TIME : DIM_OUT_TIME, lessMotion()};
}

bool CurrencyShop::handleOverlayKey(const fw::KeyEvent& key) {
  if (!open_) return false;  // hidden, or on its way out
  if (isCloseKey(key)) hide();
  return true;
}

// Clearing open_ first turns away a second call during the fade, so the click sounds once, and
// makes zoom() choose the longer dimming time.
void CurrencyShop::hide() {
  if (!panel_ || !open_) return;
  open_ = false;
  if (game_.isSoundActive()) app.assets().playSound("click");
  close_->setVisible(false);
  const modal::Zoom how = zoom();
  modal::zoom(app.juggler(), *dim_, *panel_, false, how, lifetime, [this, time = how.seconds] {
    // The dim layer is still fading; it covers the header until it is gone.
    app.juggler().delayCall(lifetime.wrap([this] {
      // Runs after what is left of the dimming, 1.0 - 0.7 = 0.3 s for a panel zoom of 0.7 s. If
      // show() was called meanwhile, the overlay has to stay.
      if (open_) return;
      setVisible(false);
      game_.removeCurrencyShop();
    }),
                            DIM_OUT_TIME - time, this);
  });
}

}  // namespace vedra
