// Headless rendering of small scenes through the real SDL software renderer, checked at pixels.
#include "framework/display/SdlRenderer.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/display/BlurFilter.h"
#include "framework/display/ColorFilter.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/GlyphAtlas.h"
#include "framework/display/Image.h"
#include "framework/display/PixelFilters.h"
#include "framework/display/Quad.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "framework/display/TextureSource.h"

namespace fw {
namespace {

struct Rgb {
  int r, g, b;
};

// A stage drawing into an offscreen surface, one unit per pixel.
class HeadlessScene : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 320, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface_, nullptr);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(sdl_, nullptr);
    renderer_ = std::make_unique<SdlRenderer>(sdl_);
    renderer_->setPresents(false);
    stage_ = Stage::create(nullptr, 320, 480, StageFit::Pixels);
    stage_->setRenderer(renderer_.get());
  }
  void TearDown() override {
    stage_.reset();
    renderer_.reset();
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
  }
  Rgb pixel(int x, int y) {
    stage_->draw();
    auto* row = static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch;
    uint32_t p = reinterpret_cast<uint32_t*>(row)[x];
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
            static_cast<int>(p & 255)};
  }
  void save(const char* name) {
    stage_->draw();
    IMG_SavePNG(surface_, name);
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  std::shared_ptr<Stage> stage_;
};

::testing::AssertionResult near(Rgb a, int r, int g, int b) {
  if (std::abs(a.r - r) <= 3 && std::abs(a.g - g) <= 3 && std::abs(a.b - b) <= 3) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel " << a.r << "," << a.g << "," << a.b
                                       << " is not near " << r << "," << g << "," << b;
}

// 30 x 30: red 10 px corners, green edges, blue middle.
std::shared_ptr<Texture> bubbleTexture() {
  std::vector<uint32_t> px(30 * 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      bool edgeX = x < 10 || x >= 20, edgeY = y < 10 || y >= 20;
      px[y * 30 + x] = edgeX && edgeY ? 0xFFFF0000 : (edgeX || edgeY ? 0xFF00FF00 : 0xFF0000FF);
    }
  }
  return Texture::fromPixels(30, 30, px.data());
}

TEST_F(HeadlessScene, AlphaMultipliesDownTheTreeAndTintColoursPictures) {
  auto outer = stage_->addChild(std::make_shared<Sprite>());
  outer->setAlpha(0.5f);
  auto inner = outer->addChild(std::make_shared<Sprite>());
  inner->setAlpha(0.5f);
  inner->addChild(std::make_shared<Quad>(40, 40, 0xFFFFFF));
  auto half = outer->addChild(std::make_shared<Quad>(40, 40, 0xFFFFFF));
  half->setX(50);

  auto tinted = stage_->addChild(std::make_shared<Image>(Texture::fromColor(8, 8, 0xFFFFFFFF)));
  tinted->setPosition(100, 0);
  tinted->setSize(40, 40);
  tinted->setColor(0xFF8000);

  EXPECT_TRUE(near(pixel(20, 20), 64, 64, 64));     // 0.5 * 0.5
  EXPECT_TRUE(near(pixel(70, 20), 128, 128, 128));  // 0.5
  EXPECT_TRUE(near(pixel(120, 20), 255, 128, 0));
}

TEST_F(HeadlessScene, ClipRectCutsOffChildrenAndNestedClipsIntersect) {
  auto clip = stage_->addChild(std::make_shared<Sprite>());
  clip->setPosition(100, 100);
  clip->setClipRect(Rect{0, 0, 50, 50});
  auto quad = clip->addChild(std::make_shared<Quad>(100, 100, 0x00FF00));
  quad->setPosition(-20, -20);
  auto nested = clip->addChild(std::make_shared<Sprite>());
  nested->setClipRect(Rect{40, 40, 100, 100});
  nested->addChild(std::make_shared<Quad>(100, 100, 0xFF0000));

  EXPECT_TRUE(near(pixel(110, 110), 0, 255, 0));
  EXPECT_TRUE(near(pixel(145, 145), 255, 0, 0));  // inside both clips
  EXPECT_TRUE(near(pixel(155, 120), 0, 0, 0));    // right of the outer clip
  EXPECT_TRUE(near(pixel(120, 155), 0, 0, 0));    // below it
}

TEST_F(HeadlessScene, NineSliceKeepsCornersAndStretchesTheRest) {
  auto bubble = stage_->addChild(std::make_shared<Image>(bubbleTexture()));
  bubble->setScale9Corner(10);
  bubble->setPosition(10, 200);
  bubble->setSize(200, 100);

  EXPECT_TRUE(near(pixel(15, 205), 255, 0, 0));   // top left corner
  EXPECT_TRUE(near(pixel(205, 295), 255, 0, 0));  // bottom right corner
  EXPECT_TRUE(near(pixel(40, 205), 0, 255, 0));   // top edge: a plain stretch would be red
  EXPECT_TRUE(near(pixel(15, 250), 0, 255, 0));   // left edge
  EXPECT_TRUE(near(pixel(110, 250), 0, 0, 255));  // middle
  EXPECT_TRUE(near(pixel(180, 250), 0, 0, 255));
}

TEST_F(HeadlessScene, RemovedOrHiddenObjectsStopRendering) {
  auto quad = stage_->addChild(std::make_shared<Quad>(50, 50, 0xFFFFFF));
  EXPECT_TRUE(near(pixel(25, 25), 255, 255, 255));
  quad->setVisible(false);
  EXPECT_TRUE(near(pixel(25, 25), 0, 0, 0));
  quad->setVisible(true);
  quad->removeFromParent();
  EXPECT_TRUE(near(pixel(25, 25), 0, 0, 0));
}

TEST_F(HeadlessScene, BrightnessShiftsQuadsAndPicturesTowardsBlackOrWhite) {
  struct Case {
    float brightness;
    int expected;  // of a 0x808080 grey
  } cases[] = {{-1, 0}, {-0.5f, 64}, {0, 128}, {0.5f, 192}, {1, 255}};
  auto quad = stage_->addChild(std::make_shared<Quad>(40, 40, 0x808080));
  auto picture = stage_->addChild(std::make_shared<Image>(Texture::fromColor(4, 4, 0xFF808080)));
  picture->setPosition(50, 0);
  picture->setSize(40, 40);
  auto quadFilter = std::make_shared<ColorFilter>();
  auto pictureFilter = std::make_shared<ColorFilter>();
  quad->setColorFilter(quadFilter);
  picture->setColorFilter(pictureFilter);
  for (const Case& c : cases) {
    quadFilter->setBrightness(c.brightness);
    pictureFilter->setBrightness(c.brightness);
    EXPECT_TRUE(near(pixel(20, 20), c.expected, c.expected, c.expected)) << c.brightness;
    EXPECT_TRUE(near(pixel(70, 20), c.expected, c.expected, c.expected)) << c.brightness;
  }
}

TEST_F(HeadlessScene, BlurSoftensEdgesAndEasesBackToSharp) {
  std::vector<uint32_t> px(40 * 40);
  for (int i = 0; i < 40 * 40; ++i) px[i] = (i % 40) < 20 ? 0xFF000000 : 0xFFFFFFFF;
  auto picture = stage_->addChild(std::make_shared<Image>(Texture::fromPixels(40, 40, px.data())));
  auto blur = std::make_shared<BlurFilter>(4);
  picture->setBlurFilter(blur);
  Rgb nearEdge = pixel(18, 20);
  EXPECT_GT(nearEdge.r, 40);
  EXPECT_LT(nearEdge.r, 215);
  blur->setStrength(0);
  EXPECT_TRUE(near(pixel(18, 20), 0, 0, 0));
  EXPECT_TRUE(near(pixel(21, 20), 255, 255, 255));
}

// A photo in a small frame: only the part that shows (with the blur's reach around it) is
// blurred, and it comes out as the same part of a blur of the whole picture.
TEST_F(HeadlessScene, ABlurredPictureInASmallFrameBlursOnlyWhatShowsAndLooksTheSame) {
  std::vector<uint32_t> px(300 * 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 300; ++x) {
      // Squares with edges the blur softens but keeps steep, over a slow ramp.
      bool check = ((x / 16) + (y / 16)) % 2 == 0;
      px[y * 300 + x] = (check ? 0xFF2060C0 : 0xFFE0C040) ^ static_cast<uint32_t>(y * 255 / 400);
    }
  }
  auto photo = Texture::fromPixels(300, 400, px.data());
  // The same picture trimmed out of an atlas: its region sits 20, 30 into a 340 x 460 box.
  auto trimmed = Texture::subTexture(photo, {0, 0, 300, 400}, Rect{-20, -30, 340, 460});
  ASSERT_NE(trimmed, nullptr);
  struct Case {
    const char* name;
    std::shared_ptr<Texture> texture;
    float scale;
  } cases[] = {{"plain at 1:1", photo, 1}, {"trimmed at 1:1", trimmed, 1},
               {"trimmed, drawn larger", trimmed, 1.5f}};
  const Rect window{40, 60, 80, 90};  // the frame, on the stage
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = stage_->addChild(std::make_shared<Sprite>());
    frame->setPosition(window.x, window.y);
    auto picture = frame->addChild(std::make_shared<Image>(c.texture));
    picture->setScale(c.scale);
    picture->setPosition(-100, -150);
    picture->setBlurFilter(std::make_shared<BlurFilter>(6));
    auto shown = [&] {
      stage_->draw();
      std::vector<uint32_t> out;
      for (int y = 0; y < window.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) +
                                                (static_cast<int>(window.y) + y) * surface_->pitch);
        out.insert(out.end(), row + static_cast<int>(window.x),
                   row + static_cast<int>(window.x + window.width));
      }
      return out;
    };
    frame->setClipRect(Rect{0, 0, window.width, window.height});
    const std::vector<uint32_t> framed = shown();
    const Texture* copy = picture->blurredCopy();
    ASSERT_NE(copy, nullptr);
    const float sigma = 6 / c.scale;  // in the picture's own pixels
    const int reach = PixelFilters::blurReach(sigma) + 2;  // and the part's rounding
    EXPECT_LE(copy->source()->width(), window.width / c.scale + 2 * reach);
    EXPECT_LE(copy->source()->height(), window.height / c.scale + 2 * reach);

    // What the frame showed when the whole picture was blurred.
    auto all = TextureSource::fromSurface(
        PixelFilters::blur(photo->source()->surface(), photo->region(), sigma, sigma));
    ASSERT_NE(all, nullptr);
    picture->setBlurFilter(nullptr);
    picture->setTexture(std::make_shared<Texture>(all, Rect{0, 0, 300, 400}, c.texture->frame()));
    const std::vector<uint32_t> before = shown();
    // Drawn larger, SDL's scaling rounds where it starts taking source pixels by where the drawn
    // part starts, so a few pixels are resampled a fraction of a pixel apart; none is moved.
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < framed.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        int d = std::abs(int((framed[i] >> shift) & 255) - int((before[i] >> shift) & 255));
        worst = std::max(worst, d);
        sum += d;
      }
    }
    EXPECT_LE(worst, c.scale == 1 ? 1 : 10);
    EXPECT_LT(sum / (3.0 * framed.size()), c.scale == 1 ? 0.1 : 1.0);

    // Out of its frame the whole picture shows, and is blurred.
    picture->setTexture(c.texture);
    picture->setBlurFilter(std::make_shared<BlurFilter>(6));
    frame->setClipRect(std::nullopt);
    shown();
    ASSERT_NE(picture->blurredCopy(), nullptr);
    EXPECT_GT(picture->blurredCopy()->source()->height(), 300);
    stage_->removeChildren();
  }
}

TEST_F(HeadlessScene, AbsurdSizesAndPositionsDrawNothingOrWhatIsVisible) {
  const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0, -50};
  FontLibrary::instance().add("Lato-Light",
                              Font::fromFile("/usr/share/fonts/truetype/lato/Lato-Light.ttf"));
  for (float v : values) {
    auto quad = stage_->addChild(std::make_shared<Quad>(v, v, 0xFF0000));
    auto moved = stage_->addChild(std::make_shared<Quad>(10, 10, 0xFF0000));
    moved->setPosition(v, v);
    moved->setScale(v);
    auto image = stage_->addChild(std::make_shared<Image>(bubbleTexture()));
    image->setScale9Corner(v);
    image->setSize(v, 20);
    auto text = stage_->addChild(std::make_shared<TextField>(v, v, "Hallo", "Lato-Light", v));
    text->setLetterSpacing(v);
    text->setWordWrap(true);
    stage_->draw();
    stage_->removeChildren();
  }
  // A huge plain rectangle still covers what is visible of it.
  auto huge = stage_->addChild(std::make_shared<Quad>(1e30f, 1e30f, 0x00FF00));
  huge->setPosition(-1e29f, 100);
  EXPECT_TRUE(near(pixel(10, 10), 0, 0, 0));
  EXPECT_TRUE(near(pixel(10, 200), 0, 255, 0));
}

TEST_F(HeadlessScene, ASoftwareTextureHoldsThePicturesOnlyCopyAndGivesItBackWhenTheRendererGoes) {
  auto picture = bubbleTexture();
  auto image = stage_->addChild(std::make_shared<Image>(picture));
  image->setPosition(10, 10);
  EXPECT_TRUE(near(pixel(25, 25), 0, 0, 255));
  const TextureSource& source = *picture->source();
  ASSERT_TRUE(source.sharesPixels());

  // Pixels written through the source are the texture's: the next frame shows them.
  auto* row = static_cast<uint8_t*>(source.surface()->pixels) + 15 * source.surface()->pitch;
  reinterpret_cast<uint32_t*>(row)[15] = 0xFFFFFFFF;
  picture->source()->markPixelsChanged();
  EXPECT_TRUE(near(pixel(25, 25), 255, 255, 255));

  // A renderer that goes before the picture leaves it its pixels (ASan sees any use of the
  // freed texture), and a new renderer draws them again.
  stage_->setRenderer(nullptr);
  renderer_.reset();
  SDL_DestroyRenderer(sdl_);
  EXPECT_FALSE(source.sharesPixels());
  row = static_cast<uint8_t*>(source.surface()->pixels) + 15 * source.surface()->pitch;
  EXPECT_EQ(reinterpret_cast<uint32_t*>(row)[15], 0xFFFFFFFFu);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(row)[0], 0xFF00FF00u);

  SDL_FillRect(surface_, nullptr, 0);
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  ASSERT_NE(sdl_, nullptr);
  renderer_ = std::make_unique<SdlRenderer>(sdl_);
  renderer_->setPresents(false);
  stage_->setRenderer(renderer_.get());
  stage_->setRequiresRedraw();
  EXPECT_TRUE(near(pixel(25, 25), 255, 255, 255));
  EXPECT_TRUE(near(pixel(12, 12), 255, 0, 0));
  EXPECT_TRUE(source.sharesPixels());

  // A picture dropped while drawn frees its one copy with the texture.
  image->removeFromParent();
  image.reset();
  picture.reset();
  EXPECT_TRUE(near(pixel(25, 25), 0, 0, 0));
}

TEST_F(HeadlessScene, TextOfEverySizeSharesTheGlyphPagesAndDrawsAsIfAlone) {
  const char* regular = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
  const char* light = "/usr/share/fonts/truetype/lato/Lato-Light.ttf";
  FontLibrary::instance().add("Shared-First", Font::fromFile(regular));
  const std::string words = "Grüße aus Köln, gjpq ÄÖÜ 0123456789!";
  auto text =
      stage_->addChild(std::make_shared<TextField>(300, 0, words, "Shared-First", 26, 0xFFFFFF));
  text->setWordWrap(true);
  text->setPosition(10, 10);
  auto frame = [&] {
    stage_->draw();
    auto* px = static_cast<const uint32_t*>(surface_->pixels);
    return std::vector<uint32_t>(px, px + surface_->h * surface_->pitch / 4);
  };
  const auto alone = frame();

  // Two fonts at every size from 8 to 48 px: each size once had 512 x 512 pages of its own.
  const int pagesBefore = GlyphPages::instance().count();
  for (const char* file : {regular, light}) {
    auto font = Font::fromFile(file);
    FontLibrary::instance().add("Shared-Sizes", font);
    for (int size = 8; size <= 48; ++size) {
      TextField sized(0, 0, words, "Shared-Sizes", static_cast<float>(size), 0xFFFFFF);
      EXPECT_GT(sized.textWidth(), 0) << size;
    }
  }
  EXPECT_LE(GlyphPages::instance().count() - pagesBefore, 4);

  // The same text from a new atlas, its glyphs placed after all of those: the same pixels.
  FontLibrary::instance().add("Shared-Again", Font::fromFile(regular));
  text->setFontName("Shared-Again");
  EXPECT_EQ(frame(), alone);
  for (const char* name : {"Shared-First", "Shared-Sizes", "Shared-Again"}) {
    FontLibrary::instance().remove(name);
  }
}

// The start readies its first screen's pictures while it waits: drawn later, they look the same.
TEST_F(HeadlessScene, APreparedPictureIsMadeAtOnceAndDrawsAsOneMadeAtItsFirstDraw) {
  auto frame = [&](const std::shared_ptr<Texture>& texture) {
    auto image = stage_->addChild(std::make_shared<Image>(texture));
    image->setPosition(7, 9);
    image->setSize(120, 60);
    stage_->draw();
    auto* px = static_cast<const uint32_t*>(surface_->pixels);
    std::vector<uint32_t> pixels(px, px + surface_->h * surface_->pitch / 4);
    image->removeFromParent();
    return pixels;
  };
  auto prepared = bubbleTexture();
  stage_->prepare(prepared);
  EXPECT_NE(prepared->source()->handle(), nullptr) << "made before any frame";
  EXPECT_EQ(frame(prepared), frame(bubbleTexture()));
}

TEST_F(HeadlessScene, DemoSceneScreenshot) {
  // Not a check of pixels: writes the scene for a person to look at.
  FontLibrary::instance().add("Lato-Light",
                              Font::fromFile("/usr/share/fonts/truetype/lato/Lato-Light.ttf"));
  stage_->setColor(0x203040);
  auto bubble = stage_->addChild(std::make_shared<Image>(bubbleTexture()));
  bubble->setScale9Corner(10);
  bubble->setPosition(10, 10);
  bubble->setSize(300, 120);
  bubble->setColor(0xFFFFFF);
  auto text = stage_->addChild(std::make_shared<TextField>(
      280, 0, "Grüße aus Köln! Das Straßenfest beginnt um acht. \xff Ende.", "Lato-Light", 24,
      0xFFFFFF));
  text->setWordWrap(true);
  text->setLetterSpacing(-1);
  text->setPosition(20, 20);
  auto rotated = stage_->addChild(std::make_shared<Quad>(60, 60, 0xFFCC00));
  rotated->setPivot(30, 30);
  rotated->setPosition(160, 180);
  rotated->setRotation(0.5f);
  // A picture with detail, sharp, blurred and brightened side by side.
  std::vector<uint32_t> px(90 * 90);
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 90; ++x) {
      bool check = ((x / 10) + (y / 10)) % 2 == 0;
      px[y * 90 + x] = check ? 0xFF2060C0 : 0xFFE0C040;
    }
  }
  auto photo = Texture::fromPixels(90, 90, px.data());
  for (int i = 0; i < 3; ++i) {
    auto image = stage_->addChild(std::make_shared<Image>(photo));
    image->setPosition(10 + i * 100.0f, 260);
    if (i == 1) image->setBlurFilter(std::make_shared<BlurFilter>(3));
    if (i == 2) image->setColorFilter(std::make_shared<ColorFilter>(0.4f));
  }
  auto tight = stage_->addChild(
      std::make_shared<TextField>(0, 0, "Spacing -4 with Lato Light", "Lato-Light", 28, 0xFFFFFF));
  tight->setLetterSpacing(-4);
  tight->setPosition(10, 370);
  auto centred =
      stage_->addChild(std::make_shared<TextField>(300, 0, "centred", "Lato-Light", 20, 0xFFCC00));
  centred->setAlign(TextAlign::Center);
  centred->setPosition(10, 420);
  save("display_demo.png");
  SUCCEED();
}

}  // namespace
}  // namespace fw
