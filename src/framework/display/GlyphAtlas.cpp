/*
 * Draws characters with SDL_ttf and packs the bitmaps into shared texture pages. glyph() answers
 * from its cache, or picks the font that has the character and lets rasterise() render, crop,
 * scale and copy it. rasterise() asks GlyphPages::place() for a spot, which fills shelves from
 * left to right and starts new shelves or pages when none fits. Space on a page is never given
 * back, so a glyph's page and region stay valid once made.
 */
#include "framework/display/GlyphAtlas.h"

#include <algorithm>
#include <cmath>

#include <SDL_ttf.h>

#include "framework/core/Log.h"
#include "framework/display/Font.h"
#include "framework/display/FontLibrary.h"

namespace fw {
namespace {

constexpr int PADDING = 1;  // keeps linear filtering from bleeding between glyphs

// The smallest rectangle of the surface with any alpha in it (w 0: none).
SDL_Rect opaqueBounds(SDL_Surface* s) {
  // The limits start inside out, so the first visible pixel sets all four; maxX still at -1 means
  // there was none. Columns 2 to 5 give a width of 5 - 2 + 1 = 4.
  int minX = s->w, minY = s->h, maxX = -1, maxY = -1;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      if ((row[x] >> 24) == 0) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  SDL_UnlockSurface(s);
  if (maxX < 0) return {0, 0, 0, 0};
  return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// Whether any visible pixel of the area is not white: a colour glyph.
bool hasColour(SDL_Surface* s, const SDL_Rect& box) {
  bool colour = false;
  SDL_LockSurface(s);
  for (int y = box.y; y < box.y + box.h && !colour; ++y) {
    auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = box.x; x < box.x + box.w; ++x) {
      const uint32_t p = row[x];
      // Faint pixels do not decide: red at alpha 16 is passed over, at alpha 17 it makes the glyph
      // a colour one.
      if ((p >> 24) > 16 && (p & 0xFFFFFF) != 0xFFFFFF) {
        colour = true;
        break;
      }
    }
  }
  SDL_UnlockSurface(s);
  return colour;
}

}  // namespace

GlyphAtlas::GlyphAtlas(TTF_Font* font, int pixelSize, bool scalable)
    : font_(font), pixelSize_(pixelSize), scalable_(scalable) {
  TTF_SetFontKerning(font_, 1);
  lineHeight_ = static_cast<float>(TTF_FontLineSkip(font_));
  ascent_ = static_cast<float>(TTF_FontAscent(font_));
}

GlyphAtlas::~GlyphAtlas() {
  // Font declares its atlases after its bytes, so they are destroyed first and the bytes still
  // exist when this font closes.
  TTF_CloseFont(font_);
}

bool GlyphAtlas::provides(char32_t cp) const {
  return TTF_GlyphIsProvided32(font_, cp) != 0;
}

const Glyph& GlyphAtlas::glyph(char32_t cp) {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  if (cp == '\t') {
    // A tab shares the space's glyph and advance. This call caches the space too, so characters()
    // then lists both.
    const Glyph blank = glyph(' ');
    return glyphs_.emplace(cp, blank).first->second;
  }
  Glyph made;
  if (provides(cp)) {
    made = rasterise(*this, cp);
  } else {
    GlyphAtlas* stand_in = nullptr;
    for (const auto& font : FontLibrary::instance().fallbacks()) {
      GlyphAtlas* atlas = font->atlas(pixelSize_);
      // This font may itself be among the fallbacks, and then its own atlas comes back here; it
      // has already been found to lack the character.
      if (atlas && atlas != this && atlas->provides(cp)) {
        stand_in = atlas;
        break;
      }
    }
    if (stand_in) {
      made = rasterise(*stand_in, cp);
    } else {
      made = rasterise(*this, provides(0xFFFD) ? 0xFFFD : '?');
    }
  }
  // Failed and blank glyphs are cached as well, so they are not rendered again. An unordered_map
  // keeps its elements in place when it grows, so returned references hold for the atlas's life.
  return glyphs_.emplace(cp, made).first->second;
}

std::u32string GlyphAtlas::characters() const {
  std::u32string all;
  all.reserve(glyphs_.size());
  for (const auto& [cp, glyph] : glyphs_) all.push_back(cp);
  std::sort(all.begin(), all.end());
  return all;
}

float GlyphAtlas::kerning(char32_t left, char32_t right) {
  // Only between two of this font's own glyphs; a stand-in from another font has no pairs here.
  if (!provides(left) || !provides(right)) return 0;
  return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font_, left, right));
}

// Every early return gives a glyph with page -1. Once the metrics are known it still carries its
// advance, so the pen moves on even where nothing can be drawn.
Glyph GlyphAtlas::rasterise(const GlyphAtlas& from, char32_t cp) {
  Glyph glyph;
  TTF_Font* font = from.font_;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, cp, &minX, &maxX, &minY, &maxY, &advance) != 0) return glyph;
  // A fixed-size font (the emoji strike) is scaled to this font's size; a scalable one already
  // is at it.
  const float scale =
      from.scalable_
          ? 1.0f
          : std::min(1.0f, pixelSize_ / std::max(1.0f, static_cast<float>(TTF_FontHeight(font))));
  // A fixed font 128 pixels high in a 32 pixel atlas has scale 0.25, so an advance of 136 becomes
  // 34. The scale never exceeds 1: small strikes are not enlarged.
  glyph.advance = std::round(advance * scale);
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
  if (!rendered) return glyph;
  SDL_Surface* surface = rendered;
  if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
    surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    // The converted surface is a separate one, so the rendered one is freed whether or not the
    // conversion worked.
    SDL_FreeSurface(rendered);
    if (!surface) return glyph;
  }
  SDL_Rect box = opaqueBounds(surface);
  if (box.w == 0) {  // a blank
    SDL_FreeSurface(surface);
    return glyph;
  }
  const bool colour = hasColour(surface, box);
  SDL_Surface* bitmap = surface;
  SDL_Rect source = box;
  if (scale != 1.0f) {
    // At least one pixel is kept: a box 3 wide at scale 0.1 would round to 0.
    const int w = std::max(1, static_cast<int>(std::lround(box.w * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(box.h * scale)));
    bitmap = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!bitmap || SDL_SoftStretchLinear(surface, &box, bitmap, nullptr) != 0) {
      if (bitmap) SDL_FreeSurface(bitmap);
      SDL_FreeSurface(surface);
      return glyph;
    }
    source = {0, 0, w, h};
  }
  int page = -1, x = 0, y = 0;
  GlyphPages& pages = GlyphPages::instance();
  if (pages.place(source.w, source.h, colour, page, x, y)) {
    // Without blending the copy carries the alpha over as it is, instead of mixing the glyph into
    // the page's transparent fill.
    SDL_SetSurfaceBlendMode(bitmap, SDL_BLENDMODE_NONE);
    SDL_Rect dst{x, y, source.w, source.h};
    SDL_BlitSurface(bitmap, &source, pages.page(page)->surface(), &dst);
    pages.page(page)->markPixelsChanged();
    glyph.page = page;
    glyph.region = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(source.w),
                    static_cast<float>(source.h)};
    // The rendered bitmap starts at the pen, or left of it for glyphs that reach back; a
    // stand-in's baseline is moved onto this font's.
    glyph.offsetX = std::round((std::min(minX, 0) + box.x) * scale);
    glyph.offsetY = std::round(box.y * scale + ascent_ - TTF_FontAscent(font) * scale);
  }
  // Only a scaled glyph has a second surface; otherwise both names mean the same one, which must
  // be freed once.
  if (bitmap != surface) SDL_FreeSurface(bitmap);
  SDL_FreeSurface(surface);
  return glyph;
}

GlyphPages& GlyphPages::instance() {
  static GlyphPages pages;
  return pages;
}

int GlyphPages::newPage(int size, bool colour) {
  auto fresh = TextureSource::create(size, size);
  if (!fresh) return -1;
  if (colour) {
    SDL_FillRect(fresh->surface(), nullptr, 0x00000000);
  } else {
    // Transparent white: filtering at glyph edges then blends towards the glyph's own colour.
    SDL_FillRect(fresh->surface(), nullptr, 0x00FFFFFF);
    fresh->setIsWhite(true);
  }
  pages_.push_back({std::move(fresh), colour, PADDING});
  return static_cast<int>(pages_.size()) - 1;
}

// page, x and y are written only on success.
bool GlyphPages::place(int w, int h, bool colour, int& page, int& x, int& y) {
  // Each cell carries its gap on the right and below. The gap at the page's left and top edges
  // comes from penX and top starting at PADDING.
  const int cellW = w + PADDING, cellH = h + PADDING;
  std::vector<Shelf>& shelves = shelves_[colour ? 1 : 0];
  // A shelf at most a quarter taller than the glyph: the rest of its row would be wasted.
  Shelf* found = nullptr;
  for (auto it = shelves.rbegin(); it != shelves.rend() && !found; ++it) {
    const int size = pages_[it->page].source->width();
    // A cell 20 high accepts shelves from 20 to 20 + 5 + 1 = 26 high, if the row still has the
    // width.
    if (it->height >= cellH && it->height <= cellH + cellH / 4 + 1 && it->penX + cellW <= size) {
      found = &*it;
    }
  }
  if (!found) {
    int at = -1;
    // No shelf fits, so look for a page of the same kind with room below its last shelf, newest
    // first.
    for (int i = count() - 1; i >= 0 && at < 0; --i) {
      const Page& p = pages_[i];
      if (p.colour == colour && p.top + cellH <= p.source->height() &&
          PADDING + cellW <= p.source->width()) {
        at = i;
      }
    }
    // An outsized glyph gets a page to match: 600 x 300 makes a square of 602, which holds it with
    // a gap on both sides.
    if (at < 0) at = newPage(std::max(PAGE_SIZE, std::max(w, h) + 2 * PADDING), colour);
    if (at < 0) return false;
    // The first glyph fixes the shelf's height. Its y must be taken before top moves down past it.
    shelves.push_back({at, pages_[at].top, cellH, PADDING});
    pages_[at].top += cellH;
    found = &shelves.back();
  }
  page = found->page;
  x = found->penX;
  y = found->y;
  found->penX += cellW;
  return true;
}

}  // namespace fw
