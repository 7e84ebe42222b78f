/*
 * Blurs part of a picture on the CPU. The pixels are unpacked into floats with colour multiplied
 * by alpha, run through three box passes per axis, then divided by alpha again and packed into a
 * new surface that passes to the caller. blurReach() uses the same box radii, so its margin
 * matches what blur() really reads.
 */
#include "framework/display/PixelFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/core/Log.h"

namespace fw {
namespace {

// Widths of three box blurs whose succession approximates a Gaussian of sigma.
void boxesForGauss(float sigma, int radii[3]) {
  // Three boxes of width n have a variance of 3 * (n * n - 1) / 12, solved here for n. Sigma 2
  // gives 4.12, so the odd widths around it are 3 and 5; m comes out as 2, and the radii are 1, 1
  // and 2. Widths must be odd to centre on a pixel.
  float ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  int upper = lower + 2;
  float m =
      std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
  for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
}

// One box blur of radius r along rows (stride 1) or columns (stride w), four channels, in place:
// each line is copied aside first, so the picture needs one buffer of floats instead of two.
void boxPass(std::vector<float>& pixels, std::vector<float>& line, int w, int h, int r,
             bool horizontal) {
  int lines = horizontal ? h : w;
  int length = horizontal ? w : h;
  size_t step = horizontal ? 4 : static_cast<size_t>(w) * 4;
  float scale = 1.0f / (2 * r + 1);
  line.resize(static_cast<size_t>(length) * 4);
  for (int l = 0; l < lines; ++l) {
    size_t base = horizontal ? static_cast<size_t>(l) * w * 4 : static_cast<size_t>(l) * 4;
    for (int i = 0; i < length; ++i) {
      std::copy_n(&pixels[base + i * step], 4, &line[static_cast<size_t>(i) * 4]);
    }
    // Indices past either end read the border pixel, which is how edges repeat.
    auto at = [&](int i) { return static_cast<size_t>(std::clamp(i, 0, length - 1)) * 4; };
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int i = -r; i <= r; ++i) sum += line[at(i) + c];
      for (int i = 0; i < length; ++i) {
        pixels[base + i * step + c] = sum * scale;
        // The window slides by taking in the pixel ahead and dropping the last one behind, so the
        // cost per pixel does not grow with the radius.
        sum += line[at(i + r + 1) + c] - line[at(i - r) + c];
      }
    }
  }
}

float clampSigma(float sigma) {
  // At 0.01 all three radii are 0, so a zero or negative sigma leaves its axis unblurred.
  return std::max(sigma, 0.01f);
}

}  // namespace

int PixelFilters::blurReach(float sigma) {
  int radii[3];
  boxesForGauss(clampSigma(sigma), radii);
  // Each pass carries a pixel by its own radius, so they add up: sigma 2 reaches 1 + 1 + 2 = 4
  // pixels.
  return radii[0] + radii[1] + radii[2];
}

SDL_Surface* PixelFilters::blur(SDL_Surface* source, const Rect& region, float sigmaX,
                                float sigmaY) {
  int x0 = static_cast<int>(region.x), y0 = static_cast<int>(region.y);
  int w = static_cast<int>(region.width), h = static_cast<int>(region.height);
  // The region must lie wholly inside the source, since the copy below does no bounds checks.
  if (!source || w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > source->w || y0 + h > source->h ||
      source->format->format != SDL_PIXELFORMAT_ARGB8888) {
    Log::warn("blur: nothing to blur");
    return nullptr;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) {
    Log::error(str("blur: no memory for ", w, "x", h, ": ", SDL_GetError()));
    return nullptr;
  }
  std::vector<float> a(static_cast<size_t>(w) * h * 4), line;
  SDL_LockSurface(source);
  for (int y = 0; y < h; ++y) {
    // The pitch counts bytes and may exceed the width, so the row is found in bytes before the
    // cast to pixels.
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(source->pixels) +
                                                  (y0 + y) * source->pitch) +
                x0;
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      // Alpha is kept as 0..1 while colour stays 0..255, so dividing by alpha later gives the
      // channel straight back.
      float alpha = (p >> 24) / 255.0f;
      float* dst = &a[(static_cast<size_t>(y) * w + x) * 4];
      dst[0] = ((p >> 16) & 255) * alpha;
      dst[1] = ((p >> 8) & 255) * alpha;
      dst[2] = (p & 255) * alpha;
      dst[3] = alpha;
    }
  }
  SDL_UnlockSurface(source);
  int rx[3], ry[3];
  boxesForGauss(clampSigma(sigmaX), rx);
  boxesForGauss(clampSigma(sigmaY), ry);
  for (int pass = 0; pass < 3; ++pass) {
    if (rx[pass] > 0) boxPass(a, line, w, h, rx[pass], true);
    if (ry[pass] > 0) boxPass(a, line, w, h, ry[pass], false);
  }
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    for (int x = 0; x < w; ++x) {
      const float* src = &a[(static_cast<size_t>(y) * w + x) * 4];
      float alpha = src[3];
      auto channel = [&](float v) {
        // Where nothing visible was blended in, alpha is 0 and the colour becomes black instead of
        // a division by zero.
        float c = alpha > 0 ? v / alpha : 0;
        return static_cast<uint32_t>(std::clamp(c + 0.5f, 0.0f, 255.0f));
      };
      uint32_t a8 = static_cast<uint32_t>(std::clamp(alpha * 255 + 0.5f, 0.0f, 255.0f));
      row[x] = (a8 << 24) | (channel(src[0]) << 16) | (channel(src[1]) << 8) | channel(src[2]);
    }
  }
  return out;
}

}  // namespace fw
