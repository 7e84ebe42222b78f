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
  Target(uint32_t format, bool straight, const std::vector<uint32_t>& start) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, format);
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
    std::vector<uint32_t> out(p, p + W * H);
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

}  // namespace
}  // namespace fw
