#pragma once
// The glyphs of one font at one pixel size, rasterised on first use into texture pages: a
// bitmap font made at run time. The pages are shared by every font and size (GlyphPages), so a
// size used by one label costs its glyphs, not pages of its own. Glyph pages are white with the
// glyph shape in alpha, so text takes its colour from the vertex tint; colour glyphs (emoji) lie
// on pages of their own that are drawn untinted. A character the font lacks comes from the first
// fallback font of the FontLibrary that has it, sized and set on this font's baseline. Used only on
// the UI thread (FreeType is not thread-safe).
#include <cstdint>
#include <memory>
#include <string>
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

// The glyph pages of the process, filled shelf by shelf: each shelf holds glyphs of about one
// height, so small and large sizes share a page without wasting rows. UI thread only.
class GlyphPages {
 public:
  static constexpr int PAGE_SIZE = 512;

  static GlyphPages& instance();
  // Room for a w x h bitmap on a page of the kind; false when no page can be made.
  bool place(int w, int h, bool colour, int& page, int& x, int& y);
  const std::shared_ptr<TextureSource>& page(int index) const { return pages_[index].source; }
  bool isColour(int index) const { return pages_[index].colour; }
  int count() const { return static_cast<int>(pages_.size()); }

 private:
  struct Page {
    std::shared_ptr<TextureSource> source;
    bool colour = false;
    int top = 0;  // where the next shelf begins
  };
  struct Shelf {
    int page;
    int y, height;
    int penX;
  };
  int newPage(int size, bool colour);

  std::vector<Page> pages_;
  std::vector<Shelf> shelves_[2];  // mono, colour
};

class GlyphAtlas {
 public:
  static constexpr int PAGE_SIZE = GlyphPages::PAGE_SIZE;

  // Takes ownership of the opened font. scalable: false for a font of fixed bitmap sizes (colour
  // emoji), whose glyphs are scaled to the size of the font they stand in for.
  GlyphAtlas(TTF_Font* font, int pixelSize, bool scalable = true);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The glyph for a character: this font's, else a fallback font's, else a replacement
  // (U+FFFD, else '?').
  const Glyph& glyph(char32_t codepoint);
  // Kerning between two characters in pixels (usually negative or 0).
  float kerning(char32_t left, char32_t right);
  bool provides(char32_t codepoint) const;
  // The characters asked for so far, in ascending order.
  std::u32string characters() const;
  int pixelSize() const { return pixelSize_; }
  float lineHeight() const { return lineHeight_; }  // pixels from one baseline to the next
  float ascent() const { return ascent_; }
  // Glyph::page indexes the shared pages.
  const std::shared_ptr<TextureSource>& page(int index) const {
    return GlyphPages::instance().page(index);
  }
  // A page of colour glyphs, drawn without the text's tint.
  bool pageIsColour(int index) const { return GlyphPages::instance().isColour(index); }
  int numPages() const { return GlyphPages::instance().count(); }

 private:
  // From `from` (this font or a fallback's atlas at the same pixel size).
  Glyph rasterise(const GlyphAtlas& from, char32_t codepoint);

  TTF_Font* font_;
  int pixelSize_;
  bool scalable_;
  float lineHeight_ = 0;
  float ascent_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace fw
