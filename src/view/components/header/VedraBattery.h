#pragma once
// The contact's battery in the header: three pictures on one spot, cross-faded to the level the
// story sets. Nothing shows until a level is set.
#include <array>
#include <memory>
#include <string>

#include "view/MainView.h"

namespace fw {
class Image;
}

namespace vedra {

class App;

class VedraBattery : public MainView {
 public:
  static constexpr double FADE = 0.2;  // s

  VedraBattery(App& game, float width, float height);
  // "low", "medium" or "high"; the level it already shows and "false" change nothing.
  void setBatteryState(const std::string& state);

  const std::string& currentState() const { return currentState_; }
  // The picture of a level: 0 low, 1 medium, 2 high.
  const fw::Image* level(int index) const { return levels_[index].get(); }

 private:
  App& game_;
  std::array<std::shared_ptr<fw::Image>, 3> levels_;
  std::string currentState_ = "none";
};

}  // namespace vedra
