// The preloader drawn headless with the game's own assets: backdrop, animated bubble and the
// percentage, checked in the pixels of a screenshot.
#include "view/Preloader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL_image.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ViewFixture.h"
#include "framework/controls/KeyframePlayer.h"
#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "view/components/PreLoading.h"

namespace vedra {
namespace {

// A screenshot read back as ARGB pixels.
class Shot {
 public:
  Shot(fw::Display& display, const std::string& name) {
    // The process id keeps runs of other checkouts, which share the temporary folder, apart.
    std::string path =
        std::string(::testing::TempDir()) + "/" + std::to_string(::getpid()) + "-" + name;
    EXPECT_TRUE(display.screenshot(path));
    if (std::getenv("VEDRA_KEEP_SHOTS")) std::printf("screenshot: %s\n", path.c_str());
    SDL_Surface* png = IMG_Load(path.c_str());
    if (png) surface_ = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(png);
    if (!std::getenv("VEDRA_KEEP_SHOTS")) std::remove(path.c_str());
  }
  ~Shot() { SDL_FreeSurface(surface_); }
  bool ok() const { return surface_ != nullptr; }
  uint32_t at(int x, int y) const {
    auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  static int luma(uint32_t rgb) {
    return (((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
  }
  // How many pixels of the box are brighter than `threshold`.
  int bright(int x0, int y0, int x1, int y1, int threshold = 120) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += luma(at(x, y)) > threshold;
    }
    return n;
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

TEST_F(ViewFixture, ThePreloaderShowsItsBackdropTheAnimatedBubbleAndThePercentage) {
  auto preloader = std::make_shared<Preloader>(host);
  preloader->setPct(0.424);  // recorded before it is shown
  EXPECT_EQ(preloader->preLoading(), nullptr);
  stage().addChild(preloader);
  ASSERT_NE(preloader->pctLabel(), nullptr);
  EXPECT_EQ(preloader->pctLabel()->text(), "42 %");
  EXPECT_EQ(preloader->pctLabel()->fontName(), "HelvLt");

  auto bubble = preloader->preLoading();
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(bubble->visible());
  EXPECT_FALSE(bubble->touchable());
  EXPECT_FLOAT_EQ(bubble->x(), 210);
  EXPECT_FLOAT_EQ(bubble->y(), 500);
  EXPECT_FLOAT_EQ(bubble->scaleX(), 0.6f);
  ASSERT_NE(bubble->player(), nullptr);
  EXPECT_EQ(bubble->player()->numChildren(), 4);  // the bubble and its three dots
  // It runs on real time, frame after frame.
  ASSERT_TRUE(loop.runUntil([&] { return bubble->player()->elapsedMs() > 100; }, 3000));

  Shot shot(*display, "preloader-42.png");
  ASSERT_TRUE(shot.ok());
  // The backdrop's cold glow, not the stage's black, above the bubble.
  uint32_t glow = shot.at(320, 400);
  EXPECT_GT(glow & 0xFF, (glow >> 16) & 0xFF);
  EXPECT_GT(glow & 0xFF, 0x10u);
  // The bubble's outline and dots are light; the backdrop above it and the corners are not.
  EXPECT_GT(shot.bright(210, 500, 430, 680, 60), 400);
  EXPECT_GT(shot.bright(210, 500, 430, 680), 50);  // the dots
  EXPECT_EQ(shot.bright(210, 250, 430, 430, 60), 0);
  EXPECT_EQ(shot.bright(0, 0, 60, 60, 30), 0);
  // The percentage: light strokes in the band under the bubble.
  int digits = shot.bright(240, 700, 400, 745, 100);
  EXPECT_GT(digits, 40);

  // Another value changes what the label shows.
  preloader->setPct(1.7);  // clamped
  EXPECT_EQ(preloader->pctLabel()->text(), "100 %");
  Shot full(*display, "preloader-100.png");
  EXPECT_NE(full.bright(240, 700, 400, 745, 100), digits);
}

TEST_F(ViewFixture, RemovingThePreloaderEndsItsAnimationAndShowingItAgainStartsAnew) {
  auto preloader = std::make_shared<Preloader>(host);
  stage().addChild(preloader);
  std::weak_ptr<PreLoading> first = preloader->preLoading();
  run(60);
  EXPECT_FALSE(host.juggler().isEmpty());

  preloader->removeFromParent();
  EXPECT_EQ(preloader->numChildren(), 0);
  EXPECT_TRUE(first.expired());
  run(60);
  EXPECT_TRUE(host.juggler().isEmpty());

  // A reload shows the preloader again while the queue reloads.
  preloader->setPct(0.05);
  stage().addChild(preloader);
  ASSERT_NE(preloader->preLoading(), nullptr);
  EXPECT_TRUE(preloader->preLoading()->player()->isPlaying());
  EXPECT_EQ(preloader->pctLabel()->text(), "5 %");
}

TEST_F(ViewFixture, ThePreloaderFollowsTheStageScales) {
  host.scaleX = 0.5;
  host.scaleY = 0.75;
  auto preloader = std::make_shared<Preloader>(host);
  stage().addChild(preloader);
  auto backdrop = std::dynamic_pointer_cast<fw::Image>(preloader->getChildAt(0));
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->texture(), assets.getTexture("trans2"));
  EXPECT_FLOAT_EQ(backdrop->width(), stage().stageWidth());
  EXPECT_FLOAT_EQ(backdrop->height(), stage().stageHeight());
  EXPECT_FLOAT_EQ(preloader->preLoading()->x(), 105);
  EXPECT_FLOAT_EQ(preloader->preLoading()->y(), 375);
  EXPECT_FLOAT_EQ(preloader->preLoading()->scaleX(), 0.45f);
  EXPECT_FLOAT_EQ(preloader->pctLabel()->fontSize(), 24);
}

TEST(PreloaderPct, IsTheRoundedPercentage) {
  struct Case {
    double fraction;
    const char* text;
  } cases[] = {{0, "0 %"},       {0.004, "0 %"},   {0.005, "1 %"},
               {0.4249, "42 %"}, {0.999, "100 %"}, {1, "100 %"}};
  for (const auto& c : cases) EXPECT_EQ(Preloader::formatPct(c.fraction), c.text) << c.fraction;
}

TEST_F(ViewFixture, WithoutItsAssetsThePreloaderShowsWhatItCanAndNothingBreaks) {
  AssetManager empty(loop, nullptr, nullptr);
  TestViewHost bare(loop, stage(), empty);
  auto preloader = std::make_shared<Preloader>(bare);
  stage().addChild(preloader);
  ASSERT_NE(preloader->preLoading(), nullptr);
  EXPECT_EQ(preloader->preLoading()->player()->numChildren(), 0);
  preloader->setPct(0.3);
  run(40);
  Shot shot(*display, "preloader-bare.png");
  EXPECT_TRUE(shot.ok());
  preloader->removeFromParent();
}

}  // namespace
}  // namespace vedra
