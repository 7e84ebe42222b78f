#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "model/PlayerOptionsModel.h"
#include "model/QuietHours.h"
#include "tests/model/TestHost.h"

namespace vedra {
namespace {

using testdb::Connection;
using testdb::TestHost;

// Runs a test body in a time zone and puts the process's zone back afterwards.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (saved_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", saved_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string saved_;
};

// "YYYY-MM-DD HH:MM" in the current zone; "-" for a reminder left out.
std::string local(int64_t epochMs) {
  if (epochMs < 0) return "-";
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

// The reminder series of the game: due, then +15 min, +1 h, and four times +12 h.
std::vector<int64_t> series(int64_t due) {
  const std::vector<int64_t> steps = {0, 900, 3600, 43200, 43200, 43200, 43200};
  std::vector<int64_t> out;
  int64_t at = due;
  for (int64_t step : steps) out.push_back(at += step * 1000);
  return out;
}

constexpr int64_t DUE = 1'703'455'200'000;  // 2023-12-24 22:00 UTC

TEST(QuietHours, ASeriesKeepsToThePlayersDayInTheZoneThePhoneIsIn) {
  struct Case {
    const char* zone;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // 23:00 in Berlin: the night's three wait for 08:00 as one, the rest land by day or wait.
      {"Europe/Berlin",
       {"2023-12-25 08:00", "-", "-", "2023-12-25 12:15", "2023-12-26 08:00", "2023-12-26 12:15",
        "2023-12-27 08:00"}},
      // 17:00 in New York: the evening's three ring as timed, the night ones move to 08:00.
      {"America/New_York",
       {"2023-12-24 17:00", "2023-12-24 17:15", "2023-12-24 18:15", "2023-12-25 08:00",
        "2023-12-25 18:15", "2023-12-26 08:00", "2023-12-26 18:15"}},
      // 07:00 the next morning in Tokyo: the first waits an hour and takes the second along.
      {"Asia/Tokyo",
       {"2023-12-25 08:00", "-", "2023-12-25 08:15", "2023-12-25 20:15", "2023-12-26 08:15",
        "2023-12-26 20:15", "2023-12-27 08:15"}},
  };
  for (const Case& c : cases) {
    ZoneGuard zone(c.zone);
    std::vector<std::string> got;
    for (int64_t at : QuietHours::shape(series(DUE))) got.push_back(local(at));
    EXPECT_EQ(got, c.expected) << c.zone;
  }
}

TEST(QuietHours, NoDayHoldsMoreThanFourAndNothingRingsAtNight) {
  ZoneGuard zone("Europe/Berlin");
  // Reminders every 30 min from 09:00 Berlin time on.
  std::vector<int64_t> dense;
  for (int i = 0; i < 40; ++i) dense.push_back(DUE - 14 * 3'600'000 + i * 1'800'000);
  std::vector<int64_t> kept = QuietHours::shape(dense);
  std::map<std::string, int> perDay;
  for (int64_t at : kept) {
    if (at < 0) continue;
    const std::string when = local(at);
    ++perDay[when.substr(0, 10)];
    const int hour = std::stoi(when.substr(11, 2));
    EXPECT_TRUE(hour >= 8 && hour < 22) << when;
  }
  for (const auto& [day, count] : perDay) EXPECT_LE(count, 4) << day;
  EXPECT_EQ(perDay.size(), 2u);  // the 24th and the morning of the 25th
}

TEST(PlayerOptionsModel, OptionsLiveInTheirOwnTableAndSurviveARestart) {
  Connection c;
  c.ship();
  ASSERT_TRUE(c.open(0));
  const DBValue version = c.rows("SELECT version FROM settings")->at(0)["version"];
  {
    TestHost host(c);
    auto options = std::make_shared<PlayerOptionsModel>(host);
    EXPECT_TRUE(c.loop.runUntil([&] { return options->loaded(); }));
    EXPECT_EQ(options->get(PlayerOptionsModel::TEXT_SIZE), 100);  // defaults while none stored
    EXPECT_TRUE(options->quietHours());
    EXPECT_EQ(options->get(PlayerOptionsModel::REDUCED_MOTION), 0);
    options->set(PlayerOptionsModel::TEXT_SIZE, 150);
    options->set(PlayerOptionsModel::QUIET_HOURS, 0);
    options->set(PlayerOptionsModel::QUIET_HOURS, 0);
    ASSERT_TRUE(c.drain());
  }
  c.close();
  ASSERT_TRUE(c.open(0));
  TestHost host(c);
  auto options = std::make_shared<PlayerOptionsModel>(host);
  ASSERT_TRUE(c.loop.runUntil([&] { return options->loaded(); }));
  EXPECT_EQ(options->get(PlayerOptionsModel::TEXT_SIZE), 150);
  EXPECT_FALSE(options->quietHours());
  EXPECT_EQ(c.rows("SELECT version FROM settings")->at(0)["version"], version);
  EXPECT_EQ(c.rows("SELECT COUNT(*) AS n FROM player_options")->at(0)["n"], 2);
}

}  // namespace
}  // namespace vedra
