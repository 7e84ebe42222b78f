#include "framework/controls/KeyframePlayer.h"

#include <gtest/gtest.h>

#include "StageFixture.h"
#include "framework/display/Image.h"

namespace {

const char* kSpinner = R"({ "atlas": "spin", "armatures": { "tween/blue": { "animations": {
  "start": { "duration_ms": 400, "loop": true, "tracks": [
    { "piece": "ring", "keys": [ { "t": 0, "alpha": 0.5 } ] },
    { "piece": "lost", "keys": [ { "t": 0, "x": 3 } ] },
    { "piece": "arc", "pivot": [0, 0], "keys": [ { "t": 0, "x": 10, "rotation": 0 },
                                                  { "t": 400, "x": 50, "rotation": 4 } ] } ] },
  "once": { "duration_ms": 100, "tracks": [
    { "piece": "ring", "keys": [ { "t": 0, "scale": 1 }, { "t": 100, "scale": 3 } ] } ] } } } } })";

struct PlayerFixture : StageFixture {
  std::shared_ptr<fw::KeyframePlayer> player;
  PlayerFixture() {
    auto atlas = std::make_shared<fw::TextureAtlas>(fw::Texture::fromColor(64, 32, 0xFFFFFFFF));
    atlas->addRegion("ring", {0, 0, 32, 32});
    atlas->addRegion("arc", {32, 0, 32, 16});
    player = std::make_shared<fw::KeyframePlayer>(fw::KeyframeAnimation::parse(kSpinner, "spinner"),
                                                  atlas, "tween/blue");
  }
  fw::Image& piece(int i) { return static_cast<fw::Image&>(*player->getChildAt(i)); }
};

TEST(KeyframePlayer, PosesItsPiecesOnTheStageClockAndLoops) {
  PlayerFixture f;
  f.stage->addChild(f.player);
  ASSERT_TRUE(f.player->play("start"));
  ASSERT_EQ(f.player->numChildren(), 2);  // the missing piece is passed over
  EXPECT_EQ(f.piece(0).alpha(), 0.5f);
  EXPECT_EQ(f.piece(0).pivotX(), 16);  // the region's centre by default
  EXPECT_EQ(f.piece(1).pivotX(), 0);

  f.loop.advance(96);  // frames at 16 ms; the first one only wakes the juggler
  EXPECT_NEAR(f.piece(1).x(), 10 + 40 * 96 / 400.0f, 1e-3);
  EXPECT_NEAR(f.piece(1).rotation(), 4 * 96 / 400.0f, 1e-4);
  f.loop.advance(400);  // t = 496: a pass and a bit
  EXPECT_NEAR(f.piece(1).x(), 10 + 40 * 96 / 400.0f, 1e-3);

  // Taken off the stage it stops asking for frames, and goes on once it is back.
  f.player->removeFromParent();
  f.loop.advance(100);
  EXPECT_TRUE(f.juggler().isEmpty());
  f.stage->addChild(f.player);
  f.loop.advance(48);
  EXPECT_FALSE(f.juggler().isEmpty());
  EXPECT_TRUE(f.player->isPlaying());
}

TEST(KeyframePlayer, AnAnimationThatDoesNotLoopEndsOnItsLastPose) {
  PlayerFixture f;
  int completes = 0;
  f.player->addEventListener(fw::KeyframePlayer::COMPLETE, [&](fw::Event&) { ++completes; });
  ASSERT_TRUE(f.player->play("once"));  // not on a stage yet: it waits
  f.loop.advance(500);
  EXPECT_EQ(completes, 0);
  f.stage->addChild(f.player);
  f.loop.advance(500);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(f.player->isPlaying());
  EXPECT_EQ(f.piece(0).scaleX(), 3);
  EXPECT_FALSE(f.player->play("jump"));
}

}  // namespace
