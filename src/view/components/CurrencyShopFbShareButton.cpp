/*
 * Builds the share tile in its constructor, choosing the texts by platform and putting the
 * configured reward into the description. A tap first records the click as an event, then opens
 * the share.
 */
#include "view/components/CurrencyShopFbShareButton.h"

#include "App.h"
#include "Config.h"
#include "framework/controls/Button.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"
#include "view/components/PromoTile.h"

namespace vedra {

CurrencyShopFbShareButton::CurrencyShopFbShareButton(App& game, float width, float s)
    : MainView(game), game_(game) {
  // Without a share dialog the tile opens the web page and pays nothing, so it promises nothing.
  const bool web = Config::getInstance().isDesktop();
  std::string description = game.transl(web ? "share_web_desc" : "fb_share_desc");
  SettingsModel* settings = game.settingsModel();
  const std::string reward =
      std::to_string(settings ? settings->getSettingInt("reward_fbshare") : 0);
  // Only the first "%s" is replaced, and a text without one stays as it is: with a reward of 50,
  // "Get %s coins" becomes "Get 50 coins".
  if (size_t at = description.find("%s"); at != std::string::npos) {
    description.replace(at, 2, reward);
  }
  button_ = PromoTile::build(
      *this, s, width, game.transl(web ? "share_web_title" : "fb_share_title"),
      game.assets().getTexture("fb_share_mainmenu"), PICTURE_SIZE, description, &description_);
  button_->addEventListener(fw::Button::TRIGGERED, lifetime.wrap([this](fw::Event&) {
    game_.saveEvent({{"kind", "share_clicked"}});
    game_.openShare();
  }));
}

}  // namespace vedra
