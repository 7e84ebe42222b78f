#pragma once
// The events a CountdownTimer announces.
namespace vedra {

struct CountdownEvent {
  static constexpr const char* COUNTDOWN_UPDATE = "countdownUpdate";
  static constexpr const char* COUNTDOWN_COMPLETE = "countdownComplete";
};

}  // namespace vedra
