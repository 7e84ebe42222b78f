// The picture spinner with the game's own keyframe file: which colour shows, and that stopping
// takes every colour off the screen and the clock.
#include "view/components/Loading.h"

#include <gtest/gtest.h>

#include <memory>

#include "ViewFixture.h"
#include "framework/controls/KeyframePlayer.h"
#include "framework/display/Image.h"

namespace vedra {
namespace {

// One spinner goes through all the cases, so a start with another colour must also hide and stop
// the one before it.
TEST_F(ViewFixture, TheSpinnerShowsTheColourAskedForAndBlueForAnyOtherName) {
  struct Case {
    const char* name;
    Loading::Colour colour;
    const char* ring;  // the atlas piece its armature draws first
  } cases[] = {
      {"white", Loading::Colour::White, "loading_ring_white"},
      {"black", Loading::Colour::Black, "loading_ring_black"},
      {"blue", Loading::Colour::Blue, "loading_ring_blue"},
      {"red", Loading::Colour::Blue, "loading_ring_blue"},
      {"", Loading::Colour::Blue, "loading_ring_blue"},
  };
  auto spinner = std::make_shared<Loading>(host, 320, 568, 0.5f);
  EXPECT_FALSE(spinner->visible());  // hidden until started
  // The players exist only while the spinner is on the stage, so it is added before any of them is
  // asked for.
  stage().addChild(spinner);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spinner->startLoading(c.name);
    EXPECT_TRUE(spinner->visible());
    EXPECT_EQ(spinner->colour(), c.colour);
    for (auto colour : {Loading::Colour::White, Loading::Colour::Black, Loading::Colour::Blue}) {
      auto player = spinner->player(colour);
      ASSERT_NE(player, nullptr);
      EXPECT_EQ(player->visible(), colour == c.colour);
      EXPECT_EQ(player->isPlaying(), colour == c.colour);
    }
    auto shown = spinner->player(c.colour);
    ASSERT_GT(shown->numChildren(), 0);
    auto ring = std::dynamic_pointer_cast<fw::Image>(shown->getChildAt(0));
    ASSERT_NE(ring, nullptr);
    // Compares the picture itself, which catches a colour that is reported correctly but plays
    // another colour's armature.
    EXPECT_EQ(ring->texture(), assets.getTexture(c.ring));
  }
  EXPECT_EQ(spinner->player(Loading::Colour::Black)->armature(), "tween/loading_black");
}

TEST_F(ViewFixture, StoppingTheSpinnerHidesEveryColourAndFreesTheClock) {
  auto spinner = std::make_shared<Loading>(host);
  stage().addChild(spinner);
  spinner->startLoading("white");
  run(60);
  EXPECT_FALSE(host.juggler().isEmpty());
  EXPECT_GT(spinner->player(Loading::Colour::White)->elapsedMs(), 0);

  spinner->stopLoading();
  EXPECT_FALSE(spinner->visible());
  // Stopping hides the players but keeps them, so they can be used here without a null check;
  // leaving the stage is what drops them.
  for (auto colour : {Loading::Colour::White, Loading::Colour::Black, Loading::Colour::Blue}) {
    EXPECT_FALSE(spinner->player(colour)->visible());
    EXPECT_FALSE(spinner->player(colour)->isPlaying());
  }
  // The juggler is checked after another stretch of time, not straight after stopLoading().
  run(60);
  EXPECT_TRUE(host.juggler().isEmpty());

  // Started while off the stage, it shows its colour once it is added.
  auto later = std::make_shared<Loading>(host);
  // Off the stage a start only remembers the colour; the player is made when the spinner is added.
  later->startLoading("black");
  EXPECT_EQ(later->player(Loading::Colour::Black), nullptr);
  stage().addChild(later);
  EXPECT_TRUE(later->player(Loading::Colour::Black)->isPlaying());
  // Removal drops the players but not the request, so the spinner still counts as loading.
  later->removeFromParent();
  EXPECT_EQ(later->player(Loading::Colour::Black), nullptr);
  EXPECT_TRUE(later->isLoading());
}

}  // namespace
}  // namespace vedra
