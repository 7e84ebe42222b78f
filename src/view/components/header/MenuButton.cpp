/*
 * A press looks the main menu up at that moment, since game_.mainMenu() can be null, and toggles
 * it; the click sound follows even without a menu, but only while sound is active.
 */
#include "view/components/header/MenuButton.h"

#include "App.h"
#include "framework/controls/Button.h"
#include "utils/AssetManager.h"
#include "view/components/header/MainMenu.h"

namespace vedra {

MenuButton::MenuButton(App& game, float s) : MainView(game), game_(game) {
  button_ = addChild(std::make_shared<fw::Button>(game.assets().getTexture("btn_menu")));
  button_->setSize(SIZE * s, SIZE * s);
  button_->addEventListener(fw::Button::TRIGGERED, lifetime.wrap([this](fw::Event&) {
    if (MainMenu* menu = game_.mainMenu()) menu->toggle();
    if (game_.isSoundActive()) game_.assets().playSound("click");
  }));
}

}  // namespace vedra
