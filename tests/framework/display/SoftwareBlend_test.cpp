// Pictures blended straight into a software renderer's surface must give exactly the pixels SDL's
// own blitters give, for every tint and fade, on both surface formats, clipped or partly off it.
#include "framework/display/SoftwareBlend.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/display/SdlRenderer.h"
#include "framework/display/TextureSource.h"

namespace fw {
namespace {

constexpr int W = 64, H = 48;

// Random colours with every kind of alpha: clear, opaque and all between, in runs and alone.
std::shared_ptr<TextureSource> noisyPicture(int w, int h, std::mt19937& random) {
  auto source = TextureSource::create(w, h);
  auto* px = static_cast<uint32_t*>(source->surface()->pixels);
  for (int i = 0; i < w * h; ++i) {
    uint32_t colour = random() & 0xFFFFFF;
    switch (random() % 4) {
      case 0:
        px[i] = colour;
        break;  // clear
      case 1:
        px[i] = 0xFF000000 | colour;
        break;  // opaque
      default:
        px[i] = (random() & 0xFF000000) | colour;
    }
  }
  source->markPixelsChanged();
  return source;
}

struct Target {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<SdlRenderer> renderer;
  int w, h;
  Target(uint32_t format, bool straight, const std::vector<uint32_t>& start, int width = W,
         int height = H)
      : w(width), h(height) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    std::memcpy(surface->pixels, start.data(), start.size() * 4);
    sdl = SDL_CreateSoftwareRenderer(surface);
    // Without the surface the renderer cannot reach the pixels and leaves blending to SDL.
    renderer = std::make_unique<SdlRenderer>(sdl, straight ? surface : nullptr);
    renderer->setPresents(false);
  }
  ~Target() {
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  // One upright quad of the whole picture at (x, y), tinted by modulation (0xAARRGGBB).
  void draw(const TextureSource& picture, float x, float y, uint32_t modulation,
            const std::optional<Rect>& clip) {
    renderer->beginPartialFrame(0, {});  // keeps the pixels there
    renderer->setClip(clip);
    Vertex v[4];
    const float w = float(picture.width()), h = float(picture.height());
    const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xs[i], v[i].y = ys[i];
      v[i].u = (i % 2) ? 1.0f : 0.0f, v[i].v = i >= 2 ? 1.0f : 0.0f;
      v[i].a = modulation >> 24, v[i].r = (modulation >> 16) & 255;
      v[i].g = (modulation >> 8) & 255, v[i].b = modulation & 255;
    }
    static const int QUAD[6] = {0, 1, 2, 1, 3, 2};
    renderer->drawTriangles(&picture, BlendMode::Normal, v, 4, QUAD, 6);
    renderer->endFrame();
  }
  std::vector<uint32_t> pixels(uint32_t mask) const {
    const auto* p = static_cast<const uint32_t*>(surface->pixels);
    std::vector<uint32_t> out(p, p + w * h);
    for (uint32_t& v : out) v &= mask;
    return out;
  }
};

TEST(SoftwareBlend, APictureBlendedIntoTheSurfaceHasThePixelsSdlWouldGiveIt) {
  struct Case {
    std::string what;
    uint32_t modulation;
    float x, y;
    std::optional<Rect> clip;
    bool opaque = false;  // copied rather than blended
  };
  const std::vector<Case> cases = {
      {"as it is", 0xFFFFFFFF, 5, 3, std::nullopt},
      {"tinted dark red", 0xFF7F0000, 5, 3, std::nullopt},
      {"half faded", 0x80FFFFFF, 5, 3, std::nullopt},
      {"red and fading in", 0x247F0000, 5, 3, std::nullopt},
      {"tinted and dimmed", 0xC0C08040, 5, 3, std::nullopt},
      {"partly off the top left", 0xFFFFFFFF, -7, -5, std::nullopt},
      {"partly off the bottom right, faded", 0x60FFFFFF, 40, 30, std::nullopt},
      {"clipped", 0xFFFFFFFF, 5, 3, Rect{10, 8, 21, 13}},
      {"clipped away", 0x80FF8000, 5, 3, Rect{50, 40, 4, 4}},
      {"opaque, copied", 0xFFFFFFFF, 5, 3, std::nullopt, true},
      {"opaque, copied partly off the top left", 0xFFFFFFFF, -7, -5, std::nullopt, true},
      {"opaque, copied and clipped", 0xFFFFFFFF, 5, 3, Rect{10, 8, 21, 13}, true},
      {"opaque, tinted", 0xFF7F0000, 5, 3, std::nullopt, true},
      {"opaque, half faded", 0x80FFFFFF, 5, 3, std::nullopt, true},
  };
  std::mt19937 random(7);
  auto picture = noisyPicture(37, 29, random);  // not a multiple of four wide: the row tails too
  auto opaque = noisyPicture(37, 29, random);
  auto* opaquePixels = static_cast<uint32_t*>(opaque->surface()->pixels);
  for (int i = 0; i < 37 * 29; ++i) opaquePixels[i] |= 0xFF000000;
  opaque->markPixelsChanged();
  ASSERT_TRUE(opaque->isOpaque());
  for (uint32_t format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    // The fourth byte of an XRGB surface is never shown.
    const uint32_t mask = format == SDL_PIXELFORMAT_RGB888 ? 0xFFFFFF : 0xFFFFFFFF;
    for (const Case& c : cases) {
      std::vector<uint32_t> start(W * H);
      for (uint32_t& p : start) p = random();
      Target straight(format, true, start), bySdl(format, false, start);
      const TextureSource& drawn = c.opaque ? *opaque : *picture;
      straight.draw(drawn, c.x, c.y, c.modulation, c.clip);
      bySdl.draw(drawn, c.x, c.y, c.modulation, c.clip);
      const std::string name = c.what + (mask == 0xFFFFFF ? " (XRGB)" : " (ARGB)");
      EXPECT_EQ(bySdl.renderer->pixelsDrawnInSurface(), 0u) << name;
      // A tinted opaque picture is left to SDL's copy.
      if ((!c.clip || c.clip->x < 40) && (!c.opaque || c.modulation == 0xFFFFFFFF)) {
        EXPECT_GT(straight.renderer->pixelsDrawnInSurface(), 0u) << name;
      }
      EXPECT_TRUE(straight.pixels(mask) == bySdl.pixels(mask)) << name << ": not SDL's pixels";
    }
  }
}

TEST(SoftwareBlend, EveryAlphaOverEveryBackgroundBlendsAsSdlDoes) {
  // Row by row against SDL's own blit of the same row: all 256 alphas of one colour over a
  // spread of backgrounds, plain and modulated.
  std::mt19937 random(11);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, 256, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 256, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
  for (uint32_t modulation : {0xFFFFFFFFu, 0xFF7F0000u, 0x9FFFFFFFu, 0x5AEBEBEBu}) {
    SDL_SetSurfaceColorMod(source, (modulation >> 16) & 255, (modulation >> 8) & 255,
                           modulation & 255);
    SDL_SetSurfaceAlphaMod(source, modulation >> 24);
    for (int round = 0; round < 64; ++round) {
      auto* s = static_cast<uint32_t*>(source->pixels);
      auto* d = static_cast<uint32_t*>(target->pixels);
      std::vector<uint32_t> mine(256);
      const uint32_t colour = random() & 0xFFFFFF;
      for (uint32_t a = 0; a < 256; ++a) {
        s[a] = a << 24 | colour;
        d[a] = mine[a] = random();
      }
      softwareBlend::blendRow(s, mine.data(), 256, modulation);
      SDL_BlitSurface(source, nullptr, target, nullptr);
      ASSERT_TRUE(std::memcmp(mine.data(), d, 256 * 4) == 0)
          << "modulation " << std::hex << modulation << ", colour " << colour;
    }
  }
  SDL_FreeSurface(source);
  SDL_FreeSurface(target);
}

TEST(SoftwareBlend, AGreyPictureBlendsFromItsPlaneAsSdlBlendsThePicture) {
  // Row by row: all 256 alphas of one grey over a spread of backgrounds, from the plane.
  std::mt19937 random(13);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, 256, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 256, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
  for (int round = 0; round < 256; ++round) {
    auto* s = static_cast<uint32_t*>(source->pixels);
    auto* d = static_cast<uint32_t*>(target->pixels);
    std::vector<uint32_t> mine(256);
    const uint32_t grey = random() & 255;
    for (uint32_t a = 0; a < 256; ++a) {
      // In order, then shuffled: runs of clear and opaque pixels among the others too.
      const uint32_t alpha = round % 2 ? random() % 256 : a;
      s[a] = alpha << 24 | grey * 0x010101u;
      d[a] = mine[a] = random();
    }
    const softwareBlend::GreyPlane plane = softwareBlend::greyPlaneOf(source);
    ASSERT_FALSE(plane.empty());
    softwareBlend::blendGreyRow(plane.pixels.data(), mine.data(), 256);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    ASSERT_TRUE(std::memcmp(mine.data(), d, 256 * 4) == 0) << "grey " << grey << " round " << round;
  }
  // One pixel of colour and the picture has no plane.
  static_cast<uint32_t*>(source->pixels)[17] = 0x80FFFEFF;
  EXPECT_TRUE(softwareBlend::greyPlaneOf(source).empty());
  SDL_FreeSurface(source);
  SDL_FreeSurface(target);
}

TEST(SoftwareBlend, ALargeGreyBandDrawnThroughTheRendererHasSdlsPixels) {
  // Large enough for the renderer to blend it from its plane: a band of fog, partly off the
  // surface and clipped, drawn twice (the plane is made once and kept).
  std::mt19937 random(17);
  constexpr int BW = 300, BH = 90;
  auto band = TextureSource::create(BW, BH);
  auto* px = static_cast<uint32_t*>(band->surface()->pixels);
  for (int i = 0; i < BW * BH; ++i) {
    const uint32_t alpha = (i / BW) < 10 ? 0 : random() % 8 == 0 ? 255 : random() & 255;
    px[i] = alpha << 24 | (random() & 255) * 0x010101u;
  }
  band->markPixelsChanged();
  constexpr int SW = 320, SH = 120;
  for (const std::optional<Rect>& clip :
       {std::optional<Rect>(), std::optional(Rect{3, 20, 290, 80})}) {
    std::vector<uint32_t> start(SW * SH);
    for (uint32_t& p : start) p = random();
    Target straight(SDL_PIXELFORMAT_ARGB8888, true, start, SW, SH);
    Target bySdl(SDL_PIXELFORMAT_ARGB8888, false, start, SW, SH);
    for (float x : {-7.0f, 31.0f}) {
      straight.draw(*band, x, 25, 0xFFFFFFFF, clip);
      bySdl.draw(*band, x, 25, 0xFFFFFFFF, clip);
    }
    EXPECT_GT(straight.renderer->pixelsDrawnInSurface(), 0u);
    EXPECT_TRUE(straight.pixels(0xFFFFFFFF) == bySdl.pixels(0xFFFFFFFF))
        << (clip ? "clipped" : "whole") << ": not SDL's pixels";
  }
}

}  // namespace
}  // namespace fw
