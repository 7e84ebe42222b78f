#include "model/QuietHours.h"

#include <ctime>
#include <utility>

namespace vedra {
namespace {

std::tm localOf(int64_t epochMs) {
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// The local calendar day of a moment, as one comparable number.
int dayOf(int64_t epochMs) {
  const std::tm local = localOf(epochMs);
  return (local.tm_year + 1900) * 1000 + local.tm_yday;
}

}  // namespace

int64_t QuietHours::shift(int64_t epochMs) {
  std::tm local = localOf(epochMs);
  if (local.tm_hour >= END_HOUR && local.tm_hour < START_HOUR) return epochMs;
  if (local.tm_hour >= START_HOUR) local.tm_mday += 1;  // mktime carries it into the next month
  local.tm_hour = END_HOUR;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;  // the morning may lie on the other side of a clock change
  return static_cast<int64_t>(std::mktime(&local)) * 1000;
}

std::vector<int64_t> QuietHours::shape(const std::vector<int64_t>& moments) {
  tzset();
  std::vector<int64_t> kept;
  kept.reserve(moments.size());
  int64_t last = -1;
  std::pair<int, int> dayCount{-1, 0};  // day, reminders kept on it
  for (int64_t moment : moments) {
    const int64_t at = shift(moment);
    const int day = dayOf(at);
    if (day != dayCount.first) dayCount = {day, 0};
    if (at <= last || dayCount.second >= MOST_PER_DAY) {
      kept.push_back(-1);
      continue;
    }
    ++dayCount.second;
    last = at;
    kept.push_back(at);
  }
  return kept;
}

}  // namespace vedra
