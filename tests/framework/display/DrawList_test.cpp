// Frames that redraw only what changed, on the real SDL software renderer (blending straight into
// its surface): after every kind of change the pixels must be exactly those of a whole redraw,
// and the redrawn area must be no larger than what moved.
#include "framework/display/DrawList.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/display/ColorFilter.h"
#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "framework/display/SdlRenderer.h"
#include "framework/display/Stage.h"
#include "framework/display/Texture.h"

namespace fw {
namespace {

// The stage uses StageFit::Pixels at this size, so one stage unit is one pixel and the area limits
// below are pixel counts.
constexpr int W = 200, H = 300;

// A gradient with a transparent hole: blends and copies both show up in the pixels.
std::shared_ptr<Texture> patterned(int w, int h, bool hole) {
  std::vector<uint32_t> px(w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t a = hole && x > w / 3 && x < w * 2 / 3 ? 0x60 : 0xFF;
      // Red grows along x and green along y, so a picture drawn even one pixel off gives different
      // bytes.
      px[y * w + x] = a << 24 | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | 0x40;
    }
  }
  return Texture::fromPixels(w, h, px.data());
}

// A band of pale fog: one colour, clear above and below its puffs, soft in between.
std::shared_ptr<Texture> fogBand(int w, int h, int clearRows) {
  std::vector<uint32_t> px(w * h, 0x00EBEBEB);
  for (int y = clearRows; y < h - clearRows; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t a = uint32_t(40 + 30 * std::sin(x * 0.09) + 20 * std::cos(y * 0.3));
      px[y * w + x] = a << 24 | 0xEBEBEB;
    }
  }
  return Texture::fromPixels(w, h, px.data());
}

// Builds a small scene over a software surface and draws it once in SetUp, so that the frames in
// the tests have an earlier picture to build on. The members are public because the change
// functions in the case table reach them through a PartialFrames reference.
class PartialFrames : public ::testing::Test {
 public:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(sdl_, nullptr);
    renderer_ = std::make_unique<SdlRenderer>(sdl_, surface_);
    renderer_->setPresents(false);
    stage_ = Stage::create(nullptr, W, H, StageFit::Pixels);
    stage_->setColor(0x102030);
    stage_->setRenderer(renderer_.get());

    backdrop = stage_->addChild(std::make_shared<Quad>(W, H, 0x203040));
    background = stage_->addChild(std::make_shared<Image>(patterned(W, H, false)));
    // The city's fog: a plain band and a red one over it, faded out, under an opaque bar.
    fog = stage_->addChild(std::make_shared<Image>(fogBand(W + 40, 60, 10)));
    // The band is 40 pixels wider than the stage, so drifting left by one or two still covers the
    // full width.
    fog->setY(170);
    redFog = stage_->addChild(std::make_shared<Image>(fogBand(W + 40, 60, 10)));
    redFog->setY(170);
    redFog->setColor(0x7F0000);
    redFog->setAlpha(0);
    bar = stage_->addChild(std::make_shared<Quad>(W, 30, 0x303030));
    bar->setY(160);
    panel = stage_->addChild(std::make_shared<Sprite>());
    panel->setPosition(20, 40);
    panel->setClipRect(Rect{0, 0, 150, 120});
    bubble = panel->addChild(std::make_shared<Quad>(90, 50, 0xFFFFFF));
    bubble->setAlpha(0.6f);
    // At (40, 30) the picture overlaps the bubble by 50 x 20 pixels, and its half-clear columns 21
    // to 39 fall within that overlap, so the order of the two shows in the pixels.
    picture = panel->addChild(std::make_shared<Image>(patterned(60, 60, true)));
    picture->setPosition(40, 30);
    cursor = stage_->addChild(std::make_shared<Quad>(3, 18, 0xFF8000));
    cursor->setPosition(30, 250);
    stage_->frame(16);
  }
  // Taken down from the top: the stage uses the renderer, which wraps the SDL renderer, which
  // draws into the surface.
  void TearDown() override {
    stage_.reset();
    renderer_.reset();
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
  }
  std::vector<uint8_t> pixels() const {
    const auto* p = static_cast<const uint8_t*>(surface_->pixels);
    return std::vector<uint8_t>(p, p + surface_->pitch * H);
  }
  float redrawnArea() const {
    // An empty list stands for a whole redraw. Summing it would give 0 and pass any limit, so it
    // counts as the full 60000 pixels.
    if (stage_->lastFrameAreas().empty()) return float(W * H);
    float a = 0;
    // Areas that overlap are counted twice, so the sum never understates the work.
    for (const Rect& r : stage_->lastFrameAreas()) a += r.width * r.height;
    return a;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  std::shared_ptr<Stage> stage_;
  std::shared_ptr<Quad> backdrop;
  std::shared_ptr<Image> background;
  std::shared_ptr<Image> fog;
  std::shared_ptr<Image> redFog;
  std::shared_ptr<Quad> bar;
  std::shared_ptr<Sprite> panel;
  std::shared_ptr<Quad> bubble;
  std::shared_ptr<Image> picture;
  std::shared_ptr<Quad> cursor;
};

TEST_F(PartialFrames, EveryKindOfChangeGivesThePixelsOfAWholeRedraw) {
  struct Case {
    std::string what;
    std::function<void(PartialFrames&)> change;
    float mostArea;  // pixels that may be redrawn
  };
  // The cases run in this order on one scene and nothing is undone between them, so each starts
  // from what the earlier ones left. The limits allow a few pixels over the bare size: the 3 x 18
  // cursor may cost 6 x 21.
  const std::vector<Case> cases = {
      {"the cursor blinks off", [](PartialFrames& t) { t.cursor->setAlpha(0); }, 6 * 21},
      {"the cursor blinks half on", [](PartialFrames& t) { t.cursor->setAlpha(0.5f); }, 6 * 21},
      {"a picture moves a pixel", [](PartialFrames& t) { t.picture->setX(41); }, 64 * 63},
      {"a bubble is tinted", [](PartialFrames& t) { t.bubble->setColor(0x3060FF); }, 93 * 53},
      {"a picture's pixels change",
       [](PartialFrames& t) {
         // Writing into the surface passes by the setters, so the source is marked as changed and
         // the picture asked to redraw by hand.
         auto* s = t.picture->texture()->source()->surface();
         static_cast<uint32_t*>(s->pixels)[5] = 0xFF00FF00;
         t.picture->texture()->source()->markPixelsChanged();
         t.picture->setRequiresRedraw();
       },
       64 * 64},
      {"the bubble goes above the picture", [](PartialFrames& t) { t.panel->addChild(t.bubble); },
       150 * 120},
      {"a quad is added in the middle",
       [](PartialFrames& t) {
         // The bubble went to the top in the case before, so index 1 lies between picture and
         // bubble, and the new quad shows through the translucent bubble.
         auto q = std::make_shared<Quad>(10, 10, 0x00FF00);
         q->setPosition(5, 5);
         t.panel->addChildAt(q, 1);
       },
       150 * 120},
      {"the clip narrows",
       [](PartialFrames& t) {
         t.panel->setClipRect(Rect{0, 0, 80, 120});
       },
       150 * 120},
      {"the panel darkens",
       [](PartialFrames& t) {
         // The filter sits on the panel alone: its children keep their own properties but must
         // still be redrawn in new colours.
         auto filter = std::make_shared<ColorFilter>();
         filter->setBrightness(-0.4f);
         t.panel->setColorFilter(filter);
       },
       150 * 120},
      {"the picture is hidden", [](PartialFrames& t) { t.picture->setVisible(false); }, 64 * 64},
      {"two far corners change at once",
       [](PartialFrames& t) {
         // The limit is the sum of two small areas, 147 + 4929 = 5076 pixels. One rectangle around
         // both would take about 80 x 228 = 18240 and fail.
         t.cursor->setX(31);
         t.bubble->setAlpha(0.3f);
       },
       7 * 21 + 93 * 53},
      // The fog's puffs fill rows 180 to 220; the bar hides them down to 190.
      {"the fog drifts a pixel", [](PartialFrames& t) { t.fog->setX(-1); }, float(W * 30)},
      {"the red fog fades in", [](PartialFrames& t) { t.redFog->setAlpha(0.4f); }, float(W * 30)},
      {"both drift, the plain one fading out",
       [](PartialFrames& t) {
         // Both layers change over the same rows, and the limit has room for those rows only once.
         t.fog->setX(-2), t.redFog->setX(-2);
         t.fog->setAlpha(0.7f);
       },
       float(W * 30)},
      {"the bar moves off the fog", [](PartialFrames& t) { t.bar->setY(140); }, float(W * 80)},
      {"the background colour changes", [](PartialFrames& t) { t.stage_->setColor(0); },
       float(W * H)},
  };
  for (const Case& c : cases) {
    c.change(*this);
    const uint64_t before = stage_->framesRendered();
    stage_->frame(16);
    // Exactly one frame must be counted; a change that went unnoticed would otherwise pass the
    // area check with the previous frame's areas.
    EXPECT_EQ(stage_->framesRendered(), before + 1) << c.what;
    EXPECT_LE(redrawnArea(), c.mostArea) << c.what;
    // Copied now, because the whole redraw goes into the same surface.
    const std::vector<uint8_t> partial = pixels();
    // This also leaves a whole picture behind as the base for the next case, so a wrong pixel here
    // does not carry over.
    stage_->draw();  // the whole frame, drawn from scratch
    EXPECT_TRUE(partial == pixels()) << c.what << ": the partial frame differs from a whole one";
  }
}

TEST_F(PartialFrames, AChangeThatAltersNoPixelDrawsNothing) {
  const uint64_t before = stage_->framesRendered();
  // As bytes, 0.999 x 255 = 254.7 rounds to the 255 it had, and the bubble's 0.6001 gives 153 just
  // as 0.6 did.
  cursor->setAlpha(0.999f);  // the same byte of alpha
  picture->setX(picture->x());
  bubble->setAlpha(0.6001f);
  backdrop->setColor(0xFF0000);  // wholly under the opaque background
  stage_->frame(16);
  EXPECT_EQ(stage_->framesRendered(), before);
  // A visible change, 51 instead of 255, must still be drawn after the skipped frame.
  cursor->setAlpha(0.2f);
  stage_->frame(16);
  EXPECT_EQ(stage_->framesRendered(), before + 1);
}

TEST_F(PartialFrames, AResizedOutputIsRedrawnWhole) {
  // The renderer gives the pictures their pixels back before its SDL renderer goes.
  stage_->setRenderer(nullptr);
  renderer_.reset();
  SDL_DestroyRenderer(sdl_);
  SDL_FreeSurface(surface_);
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, W, H + 20, 32, SDL_PIXELFORMAT_ARGB8888);
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  renderer_ = std::make_unique<SdlRenderer>(sdl_);
  renderer_->setPresents(false);
  stage_->setRenderer(renderer_.get());
  stage_->setWindowSize(W, H + 20);
  stage_->frame(16);
  // Nothing on the new surface can be reused, and the empty list says that the frame was drawn
  // whole.
  EXPECT_TRUE(stage_->lastFrameAreas().empty());
  cursor->setAlpha(0.1f);
  stage_->frame(16);
  // Once that whole frame exists, a small change is again drawn by areas.
  EXPECT_FALSE(stage_->lastFrameAreas().empty());
}

}  // namespace
}  // namespace fw
