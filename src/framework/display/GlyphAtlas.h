#pragma once
// The glyphs of one font at one pixel size, rasterised on first use into texture pages: a
// bitmap font made at run time. Pages are white with the glyph shape in alpha, so text takes its
// colour from the vertex tint. Used only on the UI thread (FreeType is not thread-safe).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/display/Rect.h"
#include "framework/display/TextureSource.h"

typedef struct _TTF_Font TTF_Font;

namespace fw {

struct Glyph {
  int page = -1;      // -1: nothing to draw (a blank)
  Rect region;        // in the page, pixels
  float offsetX = 0;  // the bitmap's left edge from the pen position, pixels
  float offsetY = 0;  // the bitmap's top edge from the line's top, pixels
  float advance = 0;  // pixels to the next pen position
};

class GlyphAtlas {
 public:
  static constexpr int PAGE_SIZE = 512;

  // Takes ownership of the opened font.
  GlyphAtlas(TTF_Font* font, int pixelSize);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The glyph for a character; one the font lacks is replaced (U+FFFD, else '?').
  const Glyph& glyph(char32_t codepoint);
  // Kerning between two characters in pixels (usually negative or 0).
  float kerning(char32_t left, char32_t right);
  int pixelSize() const { return pixelSize_; }
  float lineHeight() const { return lineHeight_; }  // pixels from one baseline to the next
  float ascent() const { return ascent_; }
  const std::shared_ptr<TextureSource>& page(int index) const { return pages_[index]; }
  int numPages() const { return static_cast<int>(pages_.size()); }

 private:
  char32_t resolve(char32_t codepoint);
  Glyph rasterise(char32_t codepoint);
  bool place(int w, int h, int& page, int& x, int& y);

  TTF_Font* font_;
  int pixelSize_;
  float lineHeight_ = 0;
  float ascent_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<std::shared_ptr<TextureSource>> pages_;
  int penX_ = 0, penY_ = 0, rowHeight_ = 0;  // the shelf being filled on the last page
};

}  // namespace fw
