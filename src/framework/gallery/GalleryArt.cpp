/*
 * Computes small textures pixel by pixel on the CPU and hands each finished buffer to
 * Texture::fromPixels. Blending is done on float channels of 0 to 1, and a pixel is packed to
 * 0xAARRGGBB only at the end, so it is rounded and clamped once. dot() is a roundedRect() whose
 * radius is half its side, while nightPicture() lays houses over the sky and then light over both,
 * in that order.
 */
#include "framework/gallery/GalleryArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fw::gallery {
namespace {

struct Rgba {
  float r, g, b, a;
};

Rgba unpack(uint32_t argb) {
  return {((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
          ((argb >> 24) & 255) / 255.0f};
}

uint32_t pack(Rgba c) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Distance from the rounded rectangle's edge (negative inside).
float roundedDistance(float x, float y, float w, float h, float r) {
  // Both axes are folded onto one corner, and qx and qy count from the centre of its arc. In a 20
  // by 20 box with radius 5, the point (10, 0) gives qx = -5 and qy = 5, so 5 + 0 - 5 = 0: right
  // on the edge.
  float qx = std::abs(x - w / 2) - (w / 2 - r);
  float qy = std::abs(y - h / 2) - (h / 2 - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

}  // namespace

std::shared_ptr<Texture> GalleryArt::roundedRect(int width, int height, float radius, uint32_t top,
                                                 uint32_t bottom, uint32_t border) {
  std::vector<uint32_t> px(static_cast<size_t>(width) * height);
  Rgba t = unpack(top), b = unpack(bottom), line = unpack(border);
  for (int y = 0; y < height; ++y) {
    Rgba fill = mix(t, b, height > 1 ? float(y) / (height - 1) : 0);
    for (int x = 0; x < width; ++x) {
      float d = roundedDistance(x + 0.5f, y + 0.5f, float(width), float(height), radius);
      float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
      Rgba c = fill;
      // A pixel centre at d = -0.5 takes the pure border colour and one at d = -1.5 the pure fill,
      // which makes the line one pixel wide. A border with zero alpha means none.
      if (border >> 24) c = mix(fill, line, std::clamp(1.5f + d, 0.0f, 1.0f));
      // Only alpha fades at the edge; the colour is not scaled with it, so the pixels carry
      // straight alpha.
      c.a *= coverage;
      px[static_cast<size_t>(y) * width + x] = pack(c);
    }
  }
  return Texture::fromPixels(width, height, px.data());
}

std::shared_ptr<Texture> GalleryArt::dot(int size, uint32_t argb) {
  return roundedRect(size, size, size / 2.0f, argb, argb);
}

std::shared_ptr<Texture> GalleryArt::nightPicture(int width, int height) {
  std::vector<Rgba> px(static_cast<size_t>(width) * height);
  Rgba skyTop{0.05f, 0.06f, 0.16f, 1}, skyLow{0.32f, 0.16f, 0.36f, 1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      px[size_t(y) * width + x] = mix(skyTop, skyLow, float(y) / height);
  }
  // Houses with lit windows along the bottom.
  unsigned seed = 7;
  auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7fff; };
  for (int house = 0, x0 = 0; x0 < width; ++house) {
    // With width 300 a house is 50 to 109 pixels wide. The modulus needs a width of at least 5
    // and, on the next line, a height of at least 4.
    int w = width / 6 + int(rnd() % (width / 5));
    int top = height / 2 + int(rnd() % (height / 4));
    for (int y = top; y < height; ++y) {
      for (int x = x0; x < std::min(width, x0 + w); ++x) {
        // Windows sit in cells of 14 by 18 pixels, at columns 6 to 10 and rows 7 to 12. Every
        // third cell along a row or column stays dark, shifted by the house number.
        bool window = (x - x0) % 14 > 5 && (x - x0) % 14 < 11 && (y - top) % 18 > 6 &&
                      (y - top) % 18 < 13 && ((x - x0) / 14 + (y - top) / 18 + house) % 3 != 0;
        px[size_t(y) * width + x] =
            window ? Rgba{0.98f, 0.78f, 0.42f, 1} : Rgba{0.04f, 0.04f, 0.08f, 1};
      }
    }
    x0 += w + 4;
  }
  // Soft street lights.
  struct Light {
    float x, y, r;
    Rgba c;
  };
  for (const Light& l : {Light{0.2f, 0.35f, 0.12f, {1, 0.6f, 0.3f, 1}},
                         Light{0.75f, 0.25f, 0.09f, {0.5f, 0.7f, 1, 1}},
                         Light{0.55f, 0.45f, 0.07f, {1, 0.85f, 0.5f, 1}}}) {
    float cx = l.x * width, cy = l.y * height, r = l.r * width;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        float d = std::hypot(x - cx, y - cy) / r;
        // About 0.11 of the light is left at d = 1. The sums may pass 1; pack() clamps them.
        float glow = std::exp(-d * d * 2.2f);
        Rgba& p = px[size_t(y) * width + x];
        p = {p.r + l.c.r * glow, p.g + l.c.g * glow, p.b + l.c.b * glow, 1};
      }
    }
  }
  std::vector<uint32_t> out(px.size());
  std::transform(px.begin(), px.end(), out.begin(), pack);
  return Texture::fromPixels(width, height, out.data());
}

}  // namespace fw::gallery
