/*
 * Keeps one keyframe player per colour and runs just the chosen one. The wish to load lives in
 * loading_ and colour_, apart from the players, so startLoading() may come before the view is
 * built: show() then skips the empty slots, and buildView() calls it again once they are filled.
 */
#include "view/components/Loading.h"

#include "framework/controls/KeyframePlayer.h"
#include "utils/AssetManager.h"

namespace vedra {

Loading::Loading(ViewHost& host, float x, float y, float scale) : MainView(host) {
  setPosition(x, y);
  setScale(scale);
  setVisible(false);
  setTouchable(false);
}

Loading::Colour Loading::colourOf(const std::string& name) {
  if (name == "white") return Colour::White;
  if (name == "black") return Colour::Black;
  return Colour::Blue;
}

const char* Loading::armatureOf(Colour colour) {
  switch (colour) {
    case Colour::White:
      return "tween/loading_white";
    case Colour::Black:
      return "tween/loading_black";
    case Colour::Blue:
      break;
  }
  return "tween/loading_blue";
}

std::shared_ptr<fw::KeyframePlayer> Loading::player(Colour colour) const {
  return players_[static_cast<size_t>(colour)];
}

// Without the animation there is no atlas name to ask for, so the atlas stays null too. Each
// player goes into the slot of its colour's enum value, which show() relies on.
void Loading::buildView() {
  AssetManager& assets = app.assets();
  auto animation = assets.getKeyframeAnimation(SKELETON);
  auto atlas = animation ? assets.getTextureAtlas(animation->atlasName()) : nullptr;
  for (Colour colour : {Colour::White, Colour::Black, Colour::Blue}) {
    auto player =
        addChild(std::make_shared<fw::KeyframePlayer>(animation, atlas, armatureOf(colour)));
    player->setVisible(false);
    players_[static_cast<size_t>(colour)] = std::move(player);
  }
  if (loading_) show();
}

// loading_ and colour_ are kept, so a spinner that was running starts again when the view is
// rebuilt.
void Loading::dropView() {
  players_ = {};
  MainView::dropView();
}

void Loading::startLoading(const std::string& colour) {
  loading_ = true;
  colour_ = colourOf(colour);
  setVisible(true);
  show();
}

// Stops the other players as well as hiding them, so a change of colour leaves one running.
void Loading::show() {
  for (size_t i = 0; i < players_.size(); ++i) {
    if (!players_[i]) continue;
    bool chosen = i == static_cast<size_t>(colour_);
    players_[i]->setVisible(chosen);
    if (chosen) {
      players_[i]->play(ANIMATION);
    } else {
      players_[i]->stop();
    }
  }
}

void Loading::stopLoading() {
  loading_ = false;
  setVisible(false);
  for (auto& player : players_) {
    if (!player) continue;
    player->setVisible(false);
    player->stop();
  }
}

}  // namespace vedra
