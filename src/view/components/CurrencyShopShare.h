#pragma once
// The row of tiles in the Skipcoins overlay: the first two promoted apps (those whose icon is in)
// and the share tile last. It follows the promotion list like the menu's banners do.
#include <memory>
#include <vector>

#include "view/MainView.h"
#include "view/components/PromotedApp.h"

namespace vedra {

class App;

class CurrencyShopShare : public MainView {
 public:
  static constexpr int SHOWN_APPS = 2;
  static constexpr float TILE_WIDTH = 200;  // design units, per tile
  static constexpr float TILE_GAP = 16;

  // scale: design units to the units of the panel it sits in.
  CurrencyShopShare(App& game, float scale);
  void setupAds();
  void removeAds();
  const std::vector<std::shared_ptr<MainView>>& tiles() const { return tiles_; }
  float rowWidth() const;

 protected:
  void buildView() override;
  void dropView() override;

 private:
  App& game_;
  float scale_;
  std::vector<std::shared_ptr<MainView>> tiles_;
  AdsFollower follower_;
};

}  // namespace vedra
