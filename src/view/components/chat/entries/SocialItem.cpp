/*
 * Puts a wrapped, centred label over a button and turns the button's trigger into a selection
 * event. The item first takes the height its own label needs; its owner can then compare
 * neededHeight() across items and set a common height.
 */
#include "view/components/chat/entries/SocialItem.h"

#include <algorithm>

#include "framework/controls/Button.h"
#include "framework/display/TextField.h"
#include "view/components/chat/ChatStyle.h"

namespace vedra {
namespace {
constexpr float INSIDE = 20;  // label to the button's sides
}  // namespace

SocialItem::SocialItem(ChatHost& host, std::string type, std::string text, float width,
                       std::string background)
    : MainView(host),
      chat_(host),
      type_(std::move(type)),
      text_(std::move(text)),
      width_(width),
      background_(std::move(background)) {}

void SocialItem::buildView() {
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = static_cast<float>(app.stageScaleY());
  button_ = addChild(std::make_shared<fw::Button>(chat_.assets().getTexture(background_)));
  label_ = std::make_shared<fw::TextField>(width_ - 2 * INSIDE * sx, 0, text_, "Lato-Light",
                                           textSize(25), chat_.chatColor("decision", 0xF2F6FF));
  label_->setLetterSpacing(ChatStyle::letterSpacing(-2));
  label_->setWordWrap(true);
  label_->setAlign(fw::TextAlign::Center);
  // The label lies over the button, so it must let touches through.
  label_->setTouchable(false);
  label_->setX(INSIDE * sx);
  addChild(label_);
  setBubbleHeight(neededHeight());
  button_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) {
    // Checked before the sound, so a locked item is silent as well.
    if (!selectable_) return;
    chat_.playSound("decision_click");
    dispatchEventWith(EVENT_SELECTED, {{"type", type_}, {"text", text_}});
  });
}

float SocialItem::neededHeight() const {
  // At scale 1 a label 60 high stays at the minimum of 121, while one 100 high needs 140. Before
  // the build only the minimum is known.
  const float least = MIN_HEIGHT * static_cast<float>(app.stageScaleY());
  return label_ ? std::max(least, label_->textHeight() + 40 * static_cast<float>(app.stageScaleY()))
                : least;
}

void SocialItem::setBubbleHeight(float height) {
  // Does nothing until the view is built.
  if (!button_ || !label_) return;
  button_->setSize(width_, height);
  label_->setY((height - label_->textHeight()) / 2);
}

}  // namespace vedra
