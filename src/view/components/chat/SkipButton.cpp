#include "view/components/chat/SkipButton.h"

#include "framework/animation/Juggler.h"
#include "framework/controls/Button.h"
#include "framework/display/TextField.h"

namespace vedra {

SkipButton::SkipButton(ChatHost& host) : MainView(host), chat_(host) {
  const float s = static_cast<float>(app.stageScaleY());
  button_ = addChild(std::make_shared<fw::Button>(chat_.assets().getTexture("btn_skip")));
  button_->setSize(80 * s, 80 * s);
  // Regular, not Light: the thin strokes of a small Light line wash out on the gold.
  label_ = std::make_shared<fw::TextField>(80 * s, 0, "skip", "Lato-Regular", LABEL_SIZE * s,
                                           chat_.chatColor("skip_label", LABEL_COLOR));
  label_->setAlign(fw::TextAlign::Center);
  label_->setTouchable(false);
  addChild(label_);
  setText("skip");
  button_->addEventListener(fw::Button::TRIGGERED,
                            [this](fw::Event&) { dispatchEventWith(SKIPBUTTON_CLICKED); });
}

void SkipButton::setText(const std::string& text) {
  const float s = static_cast<float>(app.stageScaleY());
  label_->setText(text);
  // A long price gets smaller rather than run over the coin's rim.
  float size = LABEL_SIZE;
  label_->setFontSize(size * s);
  while (label_->textWidth() > LABEL_WIDTH * s && size > LABEL_MIN_SIZE) {
    label_->setFontSize(--size * s);
  }
  label_->setY((button_->height() - label_->textHeight()) / 2);
}

const std::string& SkipButton::text() const {
  return label_->text();
}

void SkipButton::dropView() {
  app.juggler().removeTweens(this);
}

}  // namespace vedra
