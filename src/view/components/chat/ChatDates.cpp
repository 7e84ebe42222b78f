#include "view/components/chat/ChatDates.h"

#include <cstdio>
#include <ctime>

#include "framework/core/Log.h"

namespace vedra {
namespace {

std::tm localDate(int64_t epochMs) {
  std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  std::tm out{};
  localtime_r(&seconds, &out);
  return out;
}

const char* const MONTHS[] = {"January",   "February", "March",    "April",
                              "May",       "June",     "July",     "August",
                              "September", "October",  "November", "December"};
const char* const WEEKDAYS[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};

}  // namespace

std::string ChatDates::getTime(int64_t epochMs) {
  std::tm t = localDate(epochMs);
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", t.tm_hour, t.tm_min);
  return out;
}

std::string ChatDates::getFormattedDay(int64_t epochMs, int64_t nowMs,
                                       const std::function<std::string(const std::string&)>& text) {
  std::tm d = localDate(epochMs);
  std::tm t = localDate(nowMs);
  const bool sameMonth = d.tm_year == t.tm_year && d.tm_mon == t.tm_mon;
  if (sameMonth && d.tm_mday == t.tm_mday) return text("heute");
  if (sameMonth && d.tm_mday + 1 == t.tm_mday) return text("gestern");
  // The same week, Sunday to Saturday: the days between them match the weekdays between them.
  if (sameMonth && d.tm_wday < t.tm_wday && t.tm_mday - d.tm_mday == t.tm_wday - d.tm_wday) {
    return WEEKDAYS[d.tm_wday];
  }
  return fw::str(d.tm_mday, ". ", MONTHS[d.tm_mon], " ", d.tm_year + 1900);
}

}  // namespace vedra
