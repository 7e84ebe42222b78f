#pragma once
// The app's popup as the chat controller uses it (Popup implements it).
#include <functional>
#include <string>

namespace vedra {

class IPopup {
 public:
  virtual ~IPopup() = default;
  // mode "info" (one button) or "choice" (yes and no); answer receives the player's choice.
  virtual void show(const std::string& text, const std::string& title, const std::string& mode,
                    std::function<void(bool yes)> answer) = 0;
};

}  // namespace vedra
