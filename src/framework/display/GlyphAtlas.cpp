#include "framework/display/GlyphAtlas.h"

#include <algorithm>

#include <SDL_ttf.h>

#include "framework/core/Log.h"

namespace fw {
namespace {

constexpr int PADDING = 1;  // keeps linear filtering from bleeding between glyphs

// The smallest rectangle of the surface with any alpha in it (w 0: none).
SDL_Rect opaqueBounds(SDL_Surface* s) {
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

}  // namespace

GlyphAtlas::GlyphAtlas(TTF_Font* font, int pixelSize) : font_(font), pixelSize_(pixelSize) {
  TTF_SetFontKerning(font_, 1);
  lineHeight_ = static_cast<float>(TTF_FontLineSkip(font_));
  ascent_ = static_cast<float>(TTF_FontAscent(font_));
}

GlyphAtlas::~GlyphAtlas() {
  TTF_CloseFont(font_);
}

char32_t GlyphAtlas::resolve(char32_t cp) {
  if (cp == '\t') return ' ';
  if (TTF_GlyphIsProvided32(font_, cp)) return cp;
  if (TTF_GlyphIsProvided32(font_, 0xFFFD)) return 0xFFFD;
  return '?';
}

const Glyph& GlyphAtlas::glyph(char32_t cp) {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  return glyphs_.emplace(cp, rasterise(resolve(cp))).first->second;
}

float GlyphAtlas::kerning(char32_t left, char32_t right) {
  return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font_, resolve(left), resolve(right)));
}

Glyph GlyphAtlas::rasterise(char32_t cp) {
  Glyph glyph;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font_, cp, &minX, &maxX, &minY, &maxY, &advance) != 0) return glyph;
  glyph.advance = static_cast<float>(advance);
  if (maxX <= minX || maxY <= minY) return glyph;  // a blank
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font_, cp, SDL_Color{255, 255, 255, 255});
  if (!rendered) return glyph;
  SDL_Surface* surface = rendered;
  if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
    surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface) return glyph;
  }
  SDL_Rect box = opaqueBounds(surface);
  int page = -1, x = 0, y = 0;
  if (box.w > 0 && place(box.w, box.h, page, x, y)) {
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    SDL_Rect dst{x, y, box.w, box.h};
    SDL_BlitSurface(surface, &box, pages_[page]->surface(), &dst);
    pages_[page]->markPixelsChanged();
    glyph.page = page;
    glyph.region = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(box.w),
                    static_cast<float>(box.h)};
    // The rendered bitmap starts at the pen, or left of it for glyphs that reach back.
    glyph.offsetX = static_cast<float>(std::min(minX, 0) + box.x);
    glyph.offsetY = static_cast<float>(box.y);
  }
  SDL_FreeSurface(surface);
  return glyph;
}

bool GlyphAtlas::place(int w, int h, int& page, int& x, int& y) {
  bool fits = false;
  if (!pages_.empty()) {
    int size = pages_.back()->width();
    if (penX_ + w + PADDING > size) {  // next shelf
      penY_ += rowHeight_;
      penX_ = PADDING;
      rowHeight_ = 0;
    }
    fits = penX_ + w + PADDING <= size && penY_ + h + PADDING <= size;
  }
  if (!fits) {
    int size = std::max(PAGE_SIZE, std::max(w, h) + 2 * PADDING);
    auto fresh = TextureSource::create(size, size);
    if (!fresh) return false;
    // Transparent white: filtering at glyph edges then blends towards the glyph's own colour.
    SDL_FillRect(fresh->surface(), nullptr, 0x00FFFFFF);
    fresh->setIsWhite(true);
    pages_.push_back(std::move(fresh));
    penX_ = PADDING;
    penY_ = PADDING;
    rowHeight_ = 0;
  }
  page = static_cast<int>(pages_.size()) - 1;
  x = penX_;
  y = penY_;
  penX_ += w + PADDING;
  rowHeight_ = std::max(rowHeight_, h + PADDING);
  return true;
}

}  // namespace fw
