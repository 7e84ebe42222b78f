#pragma once
// The maker's other apps under the open main menu: a headline and the first two apps' banners
// from the bottom of the stage up, smaller (keeping their shape) where the menu's panel leaves
// less room. A tap on a banner opens the app's store page. It follows the promotion list:
// emptied when the list is being replaced, rebuilt when its pictures are in.
#include <memory>
#include <vector>

#include "utils/connection/local/DBTypes.h"
#include "view/MainView.h"
#include "view/components/PromotedApp.h"

namespace fw {
class TextField;
}

namespace vedra {

class App;
class MainmenuShareButton;

class MainmenuShare : public MainView {
 public:
  static constexpr int SHOWN_APPS = 2;
  static constexpr float BANNER_HEIGHT = 230;  // design units
  static constexpr float HEADLINE_SIZE = 32;
  static constexpr float HEADLINE_GAP = 50;  // above the list
  static constexpr float PANEL_GAP = 12;     // between the menu's panel and the headline

  explicit MainmenuShare(App& game);
  void setupAds();
  void removeAds();
  // Nothing of the block reaches above this stage height (the menu panel's lower edge).
  void fitBelow(float top);
  const std::vector<std::shared_ptr<MainmenuShareButton>>& buttons() const { return buttons_; }
  const std::shared_ptr<fw::TextField>& headline() const { return headline_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void layout();
  App& game_;
  float top_ = 0;  // stage units; 0: the whole stage is free
  std::shared_ptr<fw::TextField> headline_;
  std::vector<std::shared_ptr<MainmenuShareButton>> buttons_;
  AdsFollower follower_;
};

}  // namespace vedra
