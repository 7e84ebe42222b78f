/*
 * Shows the header picture and, when there is no active chat type or it is the default one, lays a
 * button of the same size over it. A tap on that button goes through openPicture() to the chat
 * controller, which does nothing here while no controller exists.
 */
#include "view/components/header/Avatar.h"

#include "App.h"
#include "control/ChatController.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "utils/AssetManager.h"

namespace vedra {

Avatar::Avatar(App& game, float s) : MainView(game), game_(game), size_(SIZE * s) {
  picture_ = addChild(std::make_shared<fw::Image>(game.assets().getTexture("header_avatar")));
  picture_->setSize(size_, size_);
  picture_->setTouchable(false);
  ChatTypePtr type = game.activeChatType();
  // Returning here leaves button_ null, so users of button() must check it.
  if (type && !type->isDefault()) return;
  button_ = addChild(std::make_shared<fw::Button>());
  button_->setSize(size_, size_);
  button_->setDownScale(1);
  button_->addEventListener(fw::Button::TRIGGERED,
                            lifetime.wrap([this](fw::Event&) { openPicture(); }));
}

void Avatar::openPicture() {
  ChatController* controller = game_.chatController();
  if (!controller) return;
  controller->showFullscreenPicture({{"filename", PROFILE_PICTURE}, {"scale_type", "vertical"}}, -1,
                                    -1, size_, size_);
}

}  // namespace vedra
