/*
 * Adds a selected flag to a button: a trigger or a direct call flips it, the skin is refreshed,
 * and listeners are told last.
 */
#include "framework/controls/ToggleButton.h"

namespace fw {

void ToggleButton::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  refresh();
  // Keeps the button alive while listeners run. It throws if no shared_ptr owns the button.
  auto self = shared_from_this();
  dispatchEventWith(CHANGE, {{"selected", selected_}});
}

void ToggleButton::setSelectedUpSkin(std::shared_ptr<Texture> texture) {
  selectedUp_ = std::move(texture);
  refresh();
}

void ToggleButton::setSelectedDownSkin(std::shared_ptr<Texture> texture) {
  selectedDown_ = std::move(texture);
  refresh();
}

void ToggleButton::setSelectedDisabledSkin(std::shared_ptr<Texture> texture) {
  selectedDisabled_ = std::move(texture);
  refresh();
}

std::shared_ptr<Texture> ToggleButton::skinFor(State state) const {
  if (selected_) {
    // A selected state without its own picture falls back to the selected up skin first.
    std::shared_ptr<Texture> own = state == State::Down       ? selectedDown_
                                   : state == State::Disabled ? selectedDisabled_
                                                              : selectedUp_;
    if (own) return own;
    if (state == State::Up) return Button::skinFor(State::Up);
    // Down with only a selected up skin returns nullptr, so the plain down picture is not used;
    // without one, the plain skin shows.
    return selectedUp_ ? nullptr : Button::skinFor(state);
  }
  return Button::skinFor(state);
}

void ToggleButton::onTriggered() {
  if (toggle_) setSelected(!selected_);
}

}  // namespace fw
