#include "view/components/CurrencyShopShareButton.h"

#include "App.h"
#include "framework/controls/Button.h"
#include "utils/AssetManager.h"
#include "view/components/PromoTile.h"
#include "view/components/PromotedApp.h"

namespace vedra {

CurrencyShopShareButton::CurrencyShopShareButton(App& game, DBRow ad, float width, float s)
    : MainView(game), game_(game), ad_(std::move(ad)) {
  button_ = PromoTile::build(*this, s, width, PromotedApp::localized(game, ad_, "title"),
                             game.assets().getTexture(PromotedApp::text(ad_, "image_name")),
                             ICON_SIZE, PromotedApp::localized(game, ad_, "description"));
  button_->addEventListener(fw::Button::TRIGGERED,
                            lifetime.wrap([this](fw::Event&) { PromotedApp::open(game_, ad_); }));
}

}  // namespace vedra
