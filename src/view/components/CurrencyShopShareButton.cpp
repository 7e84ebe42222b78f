/*
 * Builds a promoted app's tile from its database row and hands the button to the base class.
 */
#include "view/components/CurrencyShopShareButton.h"

#include "App.h"
#include "framework/controls/Button.h"
#include "utils/AssetManager.h"
#include "view/components/PromoTile.h"
#include "view/components/PromotedApp.h"

namespace vedra {

CurrencyShopShareButton::CurrencyShopShareButton(App& game, DBRow row, float width, float s)
    : PromotedAppButton(game, std::move(row)) {
  // The row has been moved into the base by now, so its fields are read through ad().
  setButton(PromoTile::build(*this, s, width, PromotedApp::localized(game, ad(), "title"),
                             game.assets().getTexture(PromotedApp::text(ad(), "image_name")),
                             ICON_SIZE, PromotedApp::localized(game, ad(), "description")));
}

}  // namespace vedra
