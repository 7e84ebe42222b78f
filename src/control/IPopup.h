#pragma once
// The app's popup as the chat controller uses it (Popup implements it).
#include <cstdint>
#include <functional>
#include <string>

namespace vedra {

class IPopup {
 public:
  virtual ~IPopup() = default;
  // mode "info" (one button) or "choice" (yes and no); answer receives the player's choice.
  virtual void show(const std::string& text, const std::string& title, const std::string& mode,
                    std::function<void(bool yes)> answer) = 0;
  // A choice whose two buttons say what they do (confirm on the left, close on the right),
  // where a bare yes and no would not say what happens.
  virtual void ask(const std::string& text, const std::string& title,
                   const std::string& /*confirmLabel*/, const std::string& /*closeLabel*/,
                   std::function<void(bool yes)> answer) {
    show(text, title, "choice", std::move(answer));
  }
  // The question on display, a number that every show() makes new; 0 while none is open.
  virtual uint64_t currentQuestion() const { return 0; }
  // Closes the popup if that question is still the one on display, without an answer: what it
  // asked about is over.
  virtual void withdraw(uint64_t /*question*/) {}
};

}  // namespace vedra
