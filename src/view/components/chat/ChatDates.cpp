/*
 * Turns epoch milliseconds into chat labels by breaking them into local calendar fields, then
 * formatting the clock time or comparing day numbers to pick a relative word, a weekday or a full
 * date.
 */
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

// Days since the epoch of a local calendar date, so that days count across months and years.
int64_t dayNumber(const std::tm& date) {
  std::tm noon{};
  noon.tm_year = date.tm_year;
  noon.tm_mon = date.tm_mon;
  noon.tm_mday = date.tm_mday;
  noon.tm_hour = 12;
  // Reading the local date as UTC makes each day exactly 86400 seconds, so clock changes cannot
  // skew the difference: 28 February and 1 March 2023 are 1 apart.
  return static_cast<int64_t>(timegm(&noon)) / 86400;
}

struct Names {
  const char* months[12];
  const char* weekdays[7];  // Sunday first
};

const Names ENGLISH = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December"},
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}};
const Names GERMAN = {
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
     "November", "Dezember"},
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}};

const Names& namesFor(const std::string& language) {
  // Matches by prefix, so "de-AT" is German too; an empty string falls to English.
  return language.rfind("de", 0) == 0 ? GERMAN : ENGLISH;
}

}  // namespace

std::string ChatDates::getTime(int64_t epochMs) {
  std::tm t = localDate(epochMs);
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", t.tm_hour, t.tm_min);
  return out;
}

std::string ChatDates::getFormattedDay(int64_t epochMs, int64_t nowMs,
                                       const std::function<std::string(const std::string&)>& text,
                                       const std::string& language) {
  std::tm d = localDate(epochMs);
  std::tm t = localDate(nowMs);
  const Names& names = namesFor(language);
  const int64_t daysAgo = dayNumber(t) - dayNumber(d);
  if (daysAgo == 0) return text("heute");
  if (daysAgo == 1) return text("gestern");
  // The same week, Sunday to Saturday: the days between them match the weekdays between them.
  if (daysAgo > 1 && d.tm_wday < t.tm_wday && daysAgo == t.tm_wday - d.tm_wday) {
    // On a Wednesday (3), Monday (1) is 2 days ago and 3 - 1 = 2, so it is named; the Monday
    // before is 9 days ago and gets the date.
    return names.weekdays[d.tm_wday];
  }
  // Future days land here as well, since their daysAgo is negative.
  return fw::str(d.tm_mday, ". ", names.months[d.tm_mon], " ", d.tm_year + 1900);
}

}  // namespace vedra
