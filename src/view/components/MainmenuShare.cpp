/*
 * Stacks promoted banners upwards from the view's origin with a headline on top, and swaps them
 * when the follower calls back. setupAds() picks the rows and creates the buttons, layout() sizes
 * and places them, and removeAds() takes them off again. headline_ doubles as the sign that the
 * view is built: without it setupAds() and layout() return at once.
 */
#include "view/components/MainmenuShare.h"

#include <algorithm>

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

void MainmenuShare::setupAds() {
  AdsModel* ads = game_.adsModel();
  if (!ads || !headline_) return;
  std::vector<DBRow> rows = ads->getCurrentAds(SHOWN_APPS);
  // An empty result leaves the banners already shown in place; this method clears them only once
  // it has rows to put there.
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
  // If every row was skipped, layout() returns early and the headline stays off, because
  // removeAds() took it away.
  layout();
}

void MainmenuShare::removeAds() {
  for (const auto& button : buttons_) removeChild(button);
  buttons_.clear();
  if (headline_) removeChild(headline_);
}

void MainmenuShare::fitBelow(float top) {
  top_ = top;
  layout();
}

void MainmenuShare::layout() {
  if (buttons_.empty() || !headline_) return;
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = static_cast<float>(app.stageScaleY());
  const float width = 640 * sx;
  // The headline is the menu's own text: it grows with the text size, on one line.
  headline_->setFontSize(textSize(HEADLINE_SIZE));
  while (headline_->fontSize() > HEADLINE_SIZE * sy && headline_->textWidth() > width * 0.9f) {
    headline_->setFontSize(headline_->fontSize() - 1);
  }
  const float headlineRow = std::max(HEADLINE_GAP * sy, headline_->textHeight() + 12 * sy);
  // The block stands on the stage's bottom edge; its own origin is that corner. The banners
  // share what the panel leaves free and keep their shape when they get smaller.
  const float room = top_ > 0 ? y() - top_ - PANEL_GAP * sy - headlineRow : 1e9f;
  const float full = BANNER_HEIGHT * sy;
  // With sx = sy = 1, y() = 1136, top_ = 700, a headline row of 50 and two banners, room is 374,
  // so a banner gets 187 and a scale of about 0.81. Negative room gives height 0 instead of a
  // mirrored banner.
  const float height = std::clamp(room / static_cast<float>(buttons_.size()), 0.0f, full);
  const float scale = height / full;
  float at = 0;
  // Runs backwards because the offsets climb from the bottom edge: the last banner stands on it
  // and the first ends up under the headline.
  for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
    at -= height;
    (*it)->setScale(scale);
    (*it)->setPosition((width - width * scale) / 2, at);
  }
  at -= headlineRow;
  headline_->setY(at + (headlineRow - headline_->textHeight()) / 2);
  // The headline becomes a child here and not in buildView(), so it appears only together with
  // banners.
  addChild(headline_);
}

}  // namespace vedra
