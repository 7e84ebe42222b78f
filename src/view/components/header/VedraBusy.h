#pragma once
// The contact's status line under her name in the header: empty and transparent until the story
// first says whether she is online, then one of two looks (online or busy). Showing it stores
// the setting `vedra_status`, from which the chat shows it again at the next start.
#include <cstdint>
#include <memory>
#include <string>

#include "view/MainView.h"

namespace fw {
class TextField;
}

namespace vedra {

class App;

class VedraBusy : public MainView {
 public:
  static constexpr double FADE_IN = 0.4;  // s, the first time a status shows

  VedraBusy(App& game, float width, float fontSize);
  void setText(const std::string& text = "", bool isBusy = true);

  const uint32_t COLOR_BUSY;
  const uint32_t COLOR_ON;
  const fw::TextField& label() const { return *label_; }

 private:
  App& game_;
  std::shared_ptr<fw::TextField> label_;
};

}  // namespace vedra
