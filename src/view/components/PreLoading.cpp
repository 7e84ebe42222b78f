/*
 * Plays a looping-or-not keyframe animation on demand, remembering in loading_ whether it should
 * run while no player exists.
 */
#include "view/components/PreLoading.h"

#include "framework/controls/KeyframePlayer.h"
#include "utils/AssetManager.h"

namespace vedra {

PreLoading::PreLoading(ViewHost& host, float x, float y, float scale) : MainView(host) {
  setPosition(x, y);
  setScale(scale);
  setVisible(false);
}

void PreLoading::buildView() {
  AssetManager& assets = app.assets();
  auto animation = assets.getKeyframeAnimation(SKELETON);
  // The atlas name comes from the animation, so without the animation both are null.
  auto atlas = animation ? assets.getTextureAtlas(animation->atlasName()) : nullptr;
  player_ = addChild(std::make_shared<fw::KeyframePlayer>(animation, atlas, ARMATURE));
  // Catches up on a startLoading() that came before the view was built.
  if (loading_) player_->play(ANIMATION);
}

void PreLoading::dropView() {
  player_.reset();
  MainView::dropView();
}

void PreLoading::startLoading() {
  loading_ = true;
  setVisible(true);
  if (player_) player_->play(ANIMATION);
}

void PreLoading::stopLoading() {
  loading_ = false;
  setVisible(false);
  if (player_) player_->stop();
}

}  // namespace vedra
