#pragma once
// The header above the chat as the chat controller drives it (Header implements it).
#include <string>

namespace vedra {

class IHeader {
 public:
  virtual ~IHeader() = default;
  // The contact's status line: text in the busy (offline) or the online look. Showing it also
  // stores the setting `vedra_status`, so the line is shown again at start.
  virtual void setStatus(const std::string& text, bool busy) = 0;
  virtual void setBatteryState(const std::string& state) = 0;
  virtual void fadeTo(double alpha, double seconds) = 0;
  // Shows the Skipcoins balance if it is not shown yet (the bar does so when a long wait begins).
  virtual void checkCurrencyShow() {}
};

}  // namespace vedra
