#pragma once
// Reminders keep to the player's day: none rings between 22:00 and 08:00 local time (it waits
// for 08:00), and a day holds at most four. Local time is the process's time zone, read anew at
// each call, so a phone that moved to another zone is served by its new clock. Pure functions.
#include <cstdint>
#include <vector>

namespace vedra {

struct QuietHours {
  static constexpr int START_HOUR = 22;
  static constexpr int END_HOUR = 8;
  static constexpr int MOST_PER_DAY = 4;

  // The moment a reminder due at epochMs may ring: itself, or the 08:00 that ends its night.
  static int64_t shift(int64_t epochMs);
  // One reminder series (moments in ms, ascending) kept to the day: each moment shifted out of
  // the night; one that would ring no later than the one kept before it (several nights' worth
  // landing on the same morning) or as the fifth of its day is dropped, given as -1.
  static std::vector<int64_t> shape(const std::vector<int64_t>& moments);
};

}  // namespace vedra
