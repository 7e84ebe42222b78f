#pragma once
// A button that stays selected or not: a trigger flips it (unless isToggle is off) and every
// change of isSelected dispatches "change". Selected states may have their own skins; without
// them the plain ones show. Used only on the UI thread.
#include "framework/controls/Button.h"

namespace fw {

class ToggleButton : public Button {
 public:
  static constexpr const char* CHANGE = "change";

  using Button::Button;

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isToggle() const { return toggle_; }
  void setToggle(bool toggle) { toggle_ = toggle; }

  void setSelectedUpSkin(std::shared_ptr<Texture> texture);
  void setSelectedDownSkin(std::shared_ptr<Texture> texture);
  void setSelectedDisabledSkin(std::shared_ptr<Texture> texture);

 protected:
  std::shared_ptr<Texture> skinFor(State state) const override;
  void onTriggered() override;

 private:
  bool selected_ = false;
  bool toggle_ = true;
  std::shared_ptr<Texture> selectedUp_, selectedDown_, selectedDisabled_;
};

}  // namespace fw
