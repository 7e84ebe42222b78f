#pragma once
// The time and day labels of the chat: the time of day under every message and the day label of
// the separators ("heute", "gestern", a weekday of this week, or the full date). Local time of
// the device. Stateless.
#include <cstdint>
#include <functional>
#include <string>

namespace vedra {

class ChatDates {
 public:
  // "HH:MM" of a moment in ms since the epoch.
  static std::string getTime(int64_t epochMs);
  // The day label of a moment seen from nowMs; `text` resolves the identifiers `heute` and
  // `gestern`. Weekday and month names are in the player's language ("de" German, else
  // English). Days count by the calendar, so the last of the month is yesterday on the first.
  static std::string getFormattedDay(int64_t epochMs, int64_t nowMs,
                                     const std::function<std::string(const std::string&)>& text,
                                     const std::string& language = "en");
};

}  // namespace vedra
