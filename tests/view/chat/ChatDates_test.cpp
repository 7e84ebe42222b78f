// Times and day labels of the chat, read in UTC.
#include "view/components/chat/ChatDates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vedra {
namespace {

// Gives epoch milliseconds for a UTC calendar time. tm counts years from 1900 and months from 0,
// so March 2024 is stored as 124 and 2; timegm ignores TZ, unlike mktime.
int64_t utc(int year, int month, int day, int hour = 12, int minute = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<int64_t>(timegm(&t)) * 1000;
}

class ChatDatesTest : public ::testing::Test {
 protected:
  ChatDatesTest() {
    // Local-time conversions follow TZ, so a machine in another zone would shift the expected
    // hours and days; tzset applies the new value.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // The brackets show which labels came through the lookup; weekday and month names arrive without
  // them.
  static std::string text(const std::string& key) { return "<" + key + ">"; }
};

TEST_F(ChatDatesTest, TimesHaveTwoDigitsEach) {
  EXPECT_EQ(ChatDates::getTime(utc(2024, 3, 5, 0, 5)), "00:05");
  EXPECT_EQ(ChatDates::getTime(utc(2024, 3, 5, 23, 59)), "23:59");
}

TEST_F(ChatDatesTest, DaysOfThisWeekAreNamedAndOlderOnesDatedInThePlayersLanguage) {
  // The week starts on Sunday: seen from here, Sunday the 10th is named but Saturday the 9th is
  // dated.
  const int64_t thursday14 = utc(2024, 3, 14, 9);  // a Thursday
  const int64_t tuesday2 = utc(2024, 4, 2, 9);
  // Calendar dates decide, not elapsed hours: 00:01 on the 13th is almost 33 hours before
  // thursday14, yet counts as yesterday.
  struct Case {
    int64_t when;
    int64_t now;
    const char* en;
    const char* de;
  } cases[] = {
      {utc(2024, 3, 14, 23, 59), thursday14, "<heute>", "<heute>"},
      {utc(2024, 3, 13, 0, 1), thursday14, "<gestern>", "<gestern>"},
      {utc(2024, 3, 12), thursday14, "Tuesday", "Dienstag"},
      {utc(2024, 3, 10), thursday14, "Sunday", "Sonntag"},
      {utc(2024, 3, 9), thursday14, "9. March 2024", "9. März 2024"},  // last week's Saturday
      {utc(2023, 3, 14), thursday14, "14. March 2023", "14. März 2023"},
      // Across the end of a month and of a year the days still count by the calendar.
      {utc(2024, 8, 31, 23, 59), utc(2024, 9, 1, 0, 1), "<gestern>", "<gestern>"},
      {utc(2023, 12, 31), utc(2024, 1, 1), "<gestern>", "<gestern>"},
      {utc(2024, 3, 31), tuesday2, "Sunday", "Sonntag"},
      {utc(2024, 3, 30), tuesday2, "30. March 2024", "30. März 2024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.en);
    EXPECT_EQ(ChatDates::getFormattedDay(c.when, c.now, text, "en"), c.en);
    EXPECT_EQ(ChatDates::getFormattedDay(c.when, c.now, text, "de"), c.de);
  }
}

}  // namespace
}  // namespace vedra
