#include "view/components/chat/entries/EmptySpace.h"

#include "framework/display/Image.h"

namespace vedra {

EmptySpace::EmptySpace(ChatHost& host, float width, float height)
    : ChatListEntry(host, "emptyspace"), width_(width), height_(height) {
  // The block exists from the start: the list measures the spacer before it is on the display.
  block_ = std::make_shared<fw::Image>(app.assets().getTexture("bg"));
  block_->setSize(width_, height_);
  block_->setAlpha(0);
  block_->setTouchable(false);
  addChild(block_);
}

void EmptySpace::buildEntry() {
  if (!block_->parent()) addChild(block_);
}

void EmptySpace::setSpaceHeight(float height) {
  height_ = height;
  block_->setSize(width_, height_);
}

}  // namespace vedra
