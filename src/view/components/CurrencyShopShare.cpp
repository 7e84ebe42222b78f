/*
 * Fills a row with tiles for the promoted apps and ends it with the share tile. setupAds()
 * replaces the whole row and announces "resize", so the owner can centre it by rowWidth().
 */
#include "view/components/CurrencyShopShare.h"

#include "App.h"
#include "model/AdsModel.h"
#include "utils/AssetManager.h"
#include "view/components/CurrencyShopFbShareButton.h"
#include "view/components/CurrencyShopShareButton.h"
#include "view/components/PromotedApp.h"

namespace vedra {

CurrencyShopShare::CurrencyShopShare(App& game, float scale)
    : MainView(game),
      game_(game),
      scale_(scale),
      follower_(
          game.adsModel(), [this] { removeAds(); }, [this] { setupAds(); }) {
  setName("CurrencyShopShare");
}

void CurrencyShopShare::buildView() {
  setupAds();
}

void CurrencyShopShare::dropView() {
  // Left filled, the list would make setupAds() return early on the next build if there were no
  // promoted apps, and the row would stay empty.
  tiles_.clear();
  MainView::dropView();
}

float CurrencyShopShare::rowWidth() const {
  const float s = scale_;
  if (tiles_.empty()) return 0;
  // Gaps lie only between tiles: three at scale 1 take 3 * 200 + 2 * 16 = 632.
  return tiles_.size() * TILE_WIDTH * s + (tiles_.size() - 1) * TILE_GAP * s;
}

void CurrencyShopShare::setupAds() {
  AdsModel* ads = game_.adsModel();
  std::vector<DBRow> rows = ads ? ads->getCurrentAds(SHOWN_APPS) : std::vector<DBRow>{};
  // Without any promoted app the share tile still shows: the reward is there either way.
  if (rows.empty() && !tiles_.empty()) return;
  removeAds();
  const float s = scale_;
  for (const DBRow& row : rows) {
    // A row skipped here is not replaced by another, so the share tile may stand alone.
    if (!PromotedApp::hasTexture(app.assets(), row, "image_name") ||
        PromotedApp::text(row, "image_name") == "icon_partner") {
      continue;
    }
    tiles_.push_back(
        addChild(std::make_shared<CurrencyShopShareButton>(game_, row, TILE_WIDTH * s, s)));
  }
  tiles_.push_back(addChild(std::make_shared<CurrencyShopFbShareButton>(game_, TILE_WIDTH * s, s)));
  float x = 0;
  for (const auto& tile : tiles_) {
    tile->setX(x);
    x += (TILE_WIDTH + TILE_GAP) * s;
  }
  dispatchEventWith("resize");
}

void CurrencyShopShare::removeAds() {
  // Clearing the list alone would leave the tiles on display, as the container holds them too.
  for (const auto& tile : tiles_) removeChild(tile);
  tiles_.clear();
}

}  // namespace vedra
