/*
 * Checks Config's stage scaling, platform names, word capitalising, day counting and overrides.
 * The tests work on the one shared Config instance and write its public fields directly, so the
 * fixture resets it after each test to keep changes from reaching the next.
 */
#include "Config.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vedra::Config;

class ConfigTest : public ::testing::Test {
 protected:
  void TearDown() override { Config::getInstance().reset(); }
  Config& c = Config::getInstance();
};

TEST_F(ConfigTest, ScreenFittingSetsScalesOnlyOnceTheDisplayExists) {
  EXPECT_EQ(c.stageWidth, 640);
  EXPECT_EQ(c.stageHeight, 960);
  c.onResize(320, 568, false);
  EXPECT_EQ(c.stageWidth, 320);
  EXPECT_EQ(c.stageScaleX, 1);  // scales wait for the next resize
  c.onResize(320, 568);
  // Width scales as 320 / 640 = 0.5. The height gives the same factor only against 1136, since 568
  // / 1136 = 0.5; likewise 960 / 1136 = 0.845070 below.
  EXPECT_DOUBLE_EQ(c.stageScaleX, 0.5);
  EXPECT_DOUBLE_EQ(c.stageScaleY, 0.5);
  EXPECT_EQ(c.resizeType, Config::RESIZE_DYNAMIC);
  c.onResize(640, 960);
  EXPECT_DOUBLE_EQ(c.stageScaleX, 1);
  EXPECT_NEAR(c.stageScaleY, 0.845070, 1e-6);
  c.onResize(0, 0);  // a minimised window
  // A zero size must not bring the scale down to 0.
  EXPECT_GT(c.stageScaleX, 0);
}

TEST_F(ConfigTest, PlatformNames) {
  struct Case {
    const char* os;
    const char* name;
  };
  // An Android string may also contain "Linux", so that word alone must not decide for "win"; an
  // unknown system counts as "android".
  for (Case k : {Case{"Windows 10", "win"}, Case{"Mac OS X 14", "win"}, Case{"Linux", "win"},
                 Case{"iPhone OS 17", "ios"}, Case{"iPad OS", "ios"}, Case{"Android 14", "android"},
                 Case{"Linux; Android 14", "android"}, Case{"Something", "android"}}) {
    c.osString = k.os;
    EXPECT_EQ(c.os(), k.name) << k.os;
  }
  c.osString = "Linux";
  EXPECT_EQ(c.admobAppId(), "");
  c.osString = "Android 14";
  EXPECT_EQ(c.admobAppId(), c.ADMOB_ANDROID_APP_ID);
}

TEST_F(ConfigTest, CapitaliseWordsKeepsTheSpacing) {
  EXPECT_EQ(Config::capitaliseWords("anna maria"), "Anna Maria");
  EXPECT_EQ(Config::capitaliseWords("anna  maria"), "Anna  Maria");
  EXPECT_EQ(Config::capitaliseWords(" özil"), " Özil");
  EXPECT_EQ(Config::capitaliseWords("mcQueen"), "McQueen");
  EXPECT_EQ(Config::capitaliseWords(""), "");
  EXPECT_EQ(Config::capitaliseWords("über alles"), "Über Alles");
  EXPECT_EQ(Config::capitaliseWords("élodie ñuñez ß"), "Élodie Ñuñez ß");
  // In Latin-1 order ÷ lies among the lowercase letters, 0x20 above ×, so a plain subtraction
  // would turn it into ×.
  EXPECT_EQ(Config::capitaliseWords("÷x"), "÷x");
}

TEST_F(ConfigTest, NumberOfDayRoundsUp) {
  const int64_t now = 1'700'000'000'000;
  EXPECT_EQ(Config::getNumberOfDay(now + 1, now), 1);
  EXPECT_EQ(Config::getNumberOfDay(now, now), 0);
  // Minus one and a half days rounds up towards zero, to -1 and not -2.
  EXPECT_EQ(Config::getNumberOfDay(now - 86'400'000 * 3 / 2, now), -1);
}

TEST_F(ConfigTest, OverridesFromFileTextAndEnvironment) {
  EXPECT_EQ(c.DB_PASS.size(), 16u);
  std::string error;
  EXPECT_TRUE(c.applyOverrides(R"({"URL_LIVE": "https://127.0.0.1:8443/", "ALLOW_HTTP": true,
                                   "WAITING_MULTIPLIER": 0.5})",
                               &error));
  EXPECT_EQ(c.url(), "https://127.0.0.1:8443/");
  EXPECT_TRUE(c.ALLOW_HTTP);
  EXPECT_DOUBLE_EQ(c.WAITING_MULTIPLIER, 0.5);
  EXPECT_FALSE(c.applyOverrides(R"({"NO_SUCH": 1})", &error));
  EXPECT_NE(error.find("NO_SUCH"), std::string::npos);
  EXPECT_FALSE(c.applyOverrides("not json", &error));
  ::setenv("VEDRA_DB_PASS", "0123456789abcdef", 1);
  // The variable is read during this call, so the value must outlast the unsetenv that follows.
  c.applyEnvironment();
  ::unsetenv("VEDRA_DB_PASS");
  EXPECT_EQ(c.DB_PASS, "0123456789abcdef");
}

}  // namespace
