// The chat's backgrounds on the headless display with the built art: the fog's drift and colour
// changes, and the story's background changes with their cross-fade and brightness.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ChatFixture.h"
#include "framework/display/Image.h"
#include "model/SettingsModel.h"
#include "view/components/chat/Backgrounds/AlternativeBg.h"
#include "view/components/chat/Backgrounds/DefaultBg.h"
#include "view/components/chat/Backgrounds/ParallaxImage.h"

namespace vedra::chattest {
namespace {

class BackgroundsTest : public ChatFixture {
 protected:
  // Kept in VEDRA_SCREENSHOT_DIR when it is set, to be looked at.
  void shoot(const std::string& name) {
    const char* keep = std::getenv("VEDRA_SCREENSHOT_DIR");
    std::string path = keep ? (std::filesystem::path(keep) / name).string() : dir.file(name);
    screenshot(path);
  }
  // The city with its fog on the stage, its pictures loaded (on worker threads).
  std::shared_ptr<DefaultBg> addCityBackground() {
    auto bg = stage().addChild(std::make_shared<DefaultBg>(*host));
    for (int step = 0; step < 2000 && !bg->fog; ++step) {
      world->loop().runUntil([&] { return bg->fog != nullptr; }, 5);
      world->advance(1);
    }
    return bg;
  }
  // Seconds of the clock until pred holds, moving in steps of a second; -1 after limitSeconds.
  int secondsUntil(const std::function<bool()>& pred, int limitSeconds) {
    for (int s = 0; s <= limitSeconds; ++s) {
      if (pred()) return s;
      world->advance(1000);
    }
    return -1;
  }
};

TEST_F(BackgroundsTest, TheFogDriftsAndTurnsRedAndBackEveryThirtyToHundredTwentySeconds) {
  auto bg = addCityBackground();
  ASSERT_NE(bg->fog, nullptr);
  ASSERT_TRUE(bg->fog->image1 && bg->fog2->image1);
  EXPECT_EQ(bg->fog2->image1->color(), DefaultBg::FOG_RED);
  EXPECT_EQ(bg->fog->y(), 105);
  play(1000);
  EXPECT_NEAR(bg->fog->offset(), -20, 2) << "20 units a second to the left";
  EXPECT_EQ(bg->fog2->alpha(), 0);
  shoot("fog_plain.png");

  int toRed = secondsUntil([&] { return bg->fog2->alpha() > 0; }, 125);
  EXPECT_GE(toRed, 29);
  EXPECT_LE(toRed, 121);
  world->advance(2300);
  shoot("fog_turning_red.png");
  world->advance(2400);
  EXPECT_EQ(bg->fog2->alpha(), 1);
  EXPECT_EQ(bg->fog->alpha(), 0);
  shoot("fog_red.png");

  int back = secondsUntil([&] { return bg->fog->alpha() > 0; }, 125);
  EXPECT_GE(back, 29);
  EXPECT_LE(back, 121);
  bg->removeFromParent();
}

TEST_F(BackgroundsTest, TheRedFogFadesInExactlyOverThePlainOneNotWhereItWasLeft) {
  auto bg = addCityBackground();
  ASSERT_NE(bg->fog, nullptr);
  ASSERT_GE(secondsUntil([&] { return bg->fog2->alpha() > 0; }, 125), 0);
  EXPECT_NEAR(bg->fog2->offset(), bg->fog->offset(), 1) << "the bands drift as one";
  bg->removeFromParent();
}

TEST_F(BackgroundsTest, LessMotionHoldsTheFogStillUntilThePlayerTurnsItOff) {
  host->reduced = true;
  auto bg = addCityBackground();
  ASSERT_NE(bg->fog, nullptr);
  const float offset = bg->fog->offset();
  EXPECT_EQ(secondsUntil([&] { return bg->fog2->alpha() > 0; }, 150), -1) << "no colour change";
  EXPECT_EQ(bg->fog->offset(), offset) << "no drift";
  // The menu announces the change the same way battery saving does.
  host->reduced = false;
  host->events.dispatchEventWith(DefaultBg::BATTERYSAVE_OFF);
  play(1000);
  EXPECT_NE(bg->fog->offset(), offset);
  EXPECT_GE(secondsUntil([&] { return bg->fog2->alpha() > 0; }, 125), 0);
  bg->removeFromParent();
}

TEST_F(BackgroundsTest, AChangedBackgroundCrossFadesInAndEndsInItsPlainLight) {
  startChat();
  ASSERT_TRUE(playUntil([&] { return chat->defaultbg() && chat->defaultbg()->fog; }));
  std::shared_ptr<DefaultBg> city = chat->defaultbg();

  chat->setBgBrightness(-0.5);
  play(750);
  EXPECT_NEAR(city->currentBrightness(), -0.25, 0.05) << "darkens over 1.5 s";
  play(800);
  EXPECT_EQ(city->currentBrightness(), -0.5);
  EXPECT_EQ(world->settingsModel()->getSettingText("bg_brightness"), "-0.5");

  world->settingsModel()->setSetting("current_bg", "bg_forest");
  chat->setCurrentBg();
  ASSERT_NE(chat->alternativebgNext(), nullptr);
  play(750);
  EXPECT_NEAR(chat->alternativebgNext()->alpha(), 0.5, 0.1);
  EXPECT_NEAR(city->alpha(), 0.5, 0.1);
  shoot("bg_crossfade_mid.png");
  play(800);
  EXPECT_EQ(chat->defaultbg(), nullptr);
  EXPECT_EQ(chat->alternativebgNext(), nullptr);
  ASSERT_NE(chat->alternativebg(), nullptr);
  EXPECT_EQ(chat->alternativebg()->current_bg(), "bg_forest");
  EXPECT_EQ(city->parent(), nullptr);
  play(1600);
  EXPECT_EQ(chat->alternativebg()->currentBrightness(), 0);
  EXPECT_EQ(SettingsModel::toNumber(world->settingsModel()->getSetting("bg_brightness")), 0);
  shoot("bg_forest.png");

  // Asking for the background on show changes nothing.
  auto forest = chat->alternativebg();
  chat->setCurrentBg();
  EXPECT_EQ(chat->alternativebg(), forest);
  EXPECT_EQ(chat->alternativebgNext(), nullptr);
}

}  // namespace
}  // namespace vedra::chattest
