/*
 * Makes the banner from the row's banner_name texture, stretched to the given size; the row is
 * read through ad(), since the parameter has been moved into the base.
 */
#include "view/components/MainmenuShareButton.h"

#include "App.h"
#include "framework/controls/Button.h"
#include "utils/AssetManager.h"
#include "view/components/PromotedApp.h"

namespace vedra {

MainmenuShareButton::MainmenuShareButton(App& game, DBRow row, float width, float height)
    : PromotedAppButton(game, std::move(row)) {
  auto banner = addChild(std::make_shared<fw::Button>(
      game.assets().getTexture(PromotedApp::text(ad(), "banner_name"))));
  banner->setSize(width, height);
  banner->setDownScale(0.98f);
  setButton(banner);
}

}  // namespace vedra
