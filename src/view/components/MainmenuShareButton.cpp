#include "view/components/MainmenuShareButton.h"

#include "App.h"
#include "framework/controls/Button.h"
#include "utils/AssetManager.h"
#include "view/components/PromotedApp.h"

namespace vedra {

MainmenuShareButton::MainmenuShareButton(App& game, DBRow ad, float width, float height)
    : MainView(game), game_(game), ad_(std::move(ad)) {
  button_ = addChild(std::make_shared<fw::Button>(
      game.assets().getTexture(PromotedApp::text(ad_, "banner_name"))));
  button_->setSize(width, height);
  button_->setDownScale(0.98f);
  button_->addEventListener(fw::Button::TRIGGERED,
                            lifetime.wrap([this](fw::Event&) { PromotedApp::open(game_, ad_); }));
}

}  // namespace vedra
