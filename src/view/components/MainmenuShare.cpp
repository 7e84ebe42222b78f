/*
 * Stacks the banners of promoted apps upwards from the view's origin and sets a headline above
 * them. setupAds() reads the rows from the ads model, makes the buttons and calls layout();
 * removeAds() takes them out again. The follower calls these two when the list changes, and
 * buildView() makes the first attempt.
 */
#include "view/components/MainmenuShare.h"

#include "App.h"
#include "framework/display/TextField.h"
#include "model/AdsModel.h"
#include "utils/AssetManager.h"
#include "view/components/MainmenuShareButton.h"
#include "view/components/PromotedApp.h"

namespace vedra {

MainmenuShare::MainmenuShare(App& game)
    : MainView(game),
      game_(game),
      follower_(
          game.adsModel(), [this] { removeAds(); }, [this] { setupAds(); }) {
  setName("MainmenuShare");
}

void MainmenuShare::buildView() {
  const float sy = static_cast<float>(app.stageScaleY());
  headline_ = std::make_shared<fw::TextField>(640 * static_cast<float>(app.stageScaleX()), 0,
                                              app.transl("Unsere Apps (Ads)"), "HelvBd",
                                              HEADLINE_SIZE * sy, 0xFFFFFF);
  headline_->setAlign(fw::TextAlign::Center);
  headline_->setTouchable(false);
  setupAds();
}

void MainmenuShare::dropView() {
  headline_.reset();
  buttons_.clear();
  MainView::dropView();
}

// Returns before anything is removed when there is no model, no built view or no row, so banners
// already shown stay. An app that lacks either picture is skipped without a substitute, so fewer
// than SHOWN_APPS may appear.
void MainmenuShare::setupAds() {
  AdsModel* ads = game_.adsModel();
  if (!ads || !headline_) return;
  std::vector<DBRow> rows = ads->getCurrentAds(SHOWN_APPS);
  if (rows.empty()) return;
  removeAds();
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = static_cast<float>(app.stageScaleY());
  for (const DBRow& row : rows) {
    if (!PromotedApp::hasTexture(app.assets(), row, "image_name") ||
        !PromotedApp::hasTexture(app.assets(), row, "banner_name")) {
      continue;
    }
    buttons_.push_back(
        addChild(std::make_shared<MainmenuShareButton>(game_, row, 640 * sx, BANNER_HEIGHT * sy)));
  }
  layout();
}

// The headline leaves the display but the object is kept, because layout() adds it again.
void MainmenuShare::removeAds() {
  for (const auto& button : buttons_) removeChild(button);
  buttons_.clear();
  if (headline_) removeChild(headline_);
}

// Goes through the buttons backwards, so the first app ends on top. With two banners and a scale
// of 1 they stand at -460 and -230; a headline 30 high then gets y = -510 + 10 - 12.5 = -512.5.
// Without buttons no headline is added.
void MainmenuShare::layout() {
  if (buttons_.empty()) return;
  const float sy = static_cast<float>(app.stageScaleY());
  // The block stands on the stage's bottom edge; its own origin is that corner.
  float y = 0;
  for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
    y -= BANNER_HEIGHT * sy;
    (*it)->setY(y);
  }
  y -= HEADLINE_GAP * sy;
  headline_->setY(y + (HEADLINE_GAP * sy - headline_->textHeight()) / 2 - HEADLINE_GAP * sy / 4);
  addChild(headline_);
}

}  // namespace vedra
