/*
 * Turns a UTF-8 string into placed glyph quads and draws them, one batch per atlas page. Setters
 * that affect geometry drop the cached layout, and the next measuring or drawing call rebuilds it
 * through layout(), which picks a pixel size from font size and stage scale, breaks lines in
 * pixels and stores the result in own units. Measuring and drawing share that cache, so a plain
 * getter may do the full work. A layout whose glyphs were released still answers measures but is
 * rebuilt before drawing.
 */
#include "framework/display/TextField.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "framework/core/Log.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/GlyphAtlas.h"
#include "framework/display/Painter.h"
#include "framework/display/Stage.h"
#include "framework/display/Utf8.h"

namespace fw {

// Valid for one font generation and one scale, which layout() compares on each call. The other
// inputs (text, font name, size, spacing, alignment, box) are not recorded here, so a setter that
// changes one must call invalidate().
struct TextField::Layout {
  uint64_t generation = 0;
  float scale = 0;
  std::shared_ptr<Font> font;  // keeps the atlas alive
  GlyphAtlas* atlas = nullptr;
  std::vector<PlacedGlyph> glyphs;
  std::vector<int> pages;  // the glyph pages the glyphs lie on, ascending
  bool placed = true;      // false once the glyphs were let go
  float width = 0;         // units
  float height = 0;
  float left = 0;  // the leftmost line's offset inside the box
  int lines = 0;
};

namespace {

struct LineChar {
  char32_t c;
  float x;  // pen position, pixels
  // Points at what the atlas returned, so a glyph has to keep its address while later characters
  // are looked up.
  const Glyph* glyph;
};

struct Line {
  std::vector<LineChar> chars;
  float width = 0;  // pixels, up to the last visible character's advance
};

// Trailing blanks go first, so they neither count in the width nor shift centred and right-aligned
// lines. An empty line is still added, with width 0, and so keeps its height. chars comes back
// empty.
void finishLine(std::vector<LineChar>& chars, std::vector<Line>& lines) {
  while (!chars.empty() && chars.back().c == ' ') chars.pop_back();
  Line line;
  if (!chars.empty()) line.width = chars.back().x + chars.back().glyph->advance;
  line.chars = std::move(chars);
  chars.clear();
  lines.push_back(std::move(line));
}

// Greedy breaking of one paragraph (no "\n" inside) into lines of at most wrapPx: at the last
// blank, or after the last slash (a path breaks between its folders, never inside a name).
void breakParagraph(const std::u32string& text, size_t begin, size_t end, GlyphAtlas& atlas,
                    float spacingPx, float wrapPx, std::vector<Line>& lines) {
  std::vector<LineChar> line;
  float pen = 0;
  int lastBlank = -1;  // index in line of the last blank: the preferred break
  int lastSlash = -1;  // index in line of the last slash, which stays on its line
  char32_t prev = 0;
  bool wrapped = false;
  for (size_t i = begin; i < end; ++i) {
    char32_t c = text[i] == '\t' ? U' ' : text[i];
    const Glyph& glyph = atlas.glyph(c);
    float x = pen + (prev ? atlas.kerning(prev, c) : 0);
    // A blank never forces a break: it may hang over the edge, and finishLine drops it if the line
    // ends there. Requiring a non-empty line puts at least one character on it even when wrapPx is
    // narrower than a glyph.
    if (!line.empty() && c != ' ' && x + glyph.advance > wrapPx) {
      // What follows the break point moves to rest. A slash stays behind, while a blank is dropped
      // from both lines. With no usable break point rest stays empty and the line breaks right
      // before c.
      std::vector<LineChar> rest;
      if (lastSlash > lastBlank && lastSlash + 1 < static_cast<int>(line.size())) {
        rest.assign(line.begin() + lastSlash + 1, line.end());
        line.resize(lastSlash + 1);
      } else if (lastBlank >= 0) {
        rest.assign(line.begin() + lastBlank + 1, line.end());
        line.resize(lastBlank);
      }
      finishLine(line, lines);
      // The carried-over word starts the new line at 0.
      float shift = rest.empty() ? 0 : rest.front().x;
      // With wrapPx 50, advances of 10 and no spacing or kerning, "ab cdef" overflows at e (50 +
      // 10 > 50): c and d move from 30 and 40 to 0 and 10, and e lands at 20.
      for (auto& ch : rest) ch.x -= shift;
      line = std::move(rest);
      pen = line.empty() ? 0 : line.back().x + line.back().glyph->advance + spacingPx;
      prev = line.empty() ? 0 : line.back().c;
      x = pen + (prev ? atlas.kerning(prev, c) : 0);
      lastBlank = -1;
      lastSlash = -1;
      wrapped = true;
    }
    if (wrapped && line.empty() && c == ' ') continue;  // a wrapped line starts with its word
    line.push_back({c, x, &glyph});
    if (c == ' ') lastBlank = static_cast<int>(line.size()) - 1;
    if (c == '/') lastSlash = static_cast<int>(line.size()) - 1;
    pen = x + glyph.advance + spacingPx;
    prev = c;
  }
  finishLine(line, lines);
}

std::vector<Line> breakText(const std::u32string& chars, GlyphAtlas& atlas, float spacingPx,
                            float wrapPx) {
  std::vector<Line> lines;
  size_t begin = 0;
  // Runs one step past the end so the last paragraph needs no closing "\n". "a\r\n\nb" gives "a",
  // an empty line and "b"; an empty string gives one empty line.
  for (size_t i = 0; i <= chars.size(); ++i) {
    if (i < chars.size() && chars[i] != '\n') continue;
    size_t end = (i > begin && chars[i - 1] == '\r') ? i - 1 : i;
    breakParagraph(chars, begin, end, atlas, spacingPx, wrapPx, lines);
    begin = i + 1;
  }
  return lines;
}

}  // namespace

TextField::TextField(float width, float height, std::string text, std::string fontName,
                     float fontSize, uint32_t color)
    : text_(std::move(text)),
      fontName_(std::move(fontName)),
      fontSize_(fontSize),
      color_(color),
      boxWidth_(std::max(0.0f, width)),
      boxHeight_(std::max(0.0f, height)) {}

// Defined here because unique_ptr can delete a Layout only where the type is complete.
TextField::~TextField() = default;

void TextField::invalidate() {
  layout_.reset();
  setRequiresRedraw();
}

void TextField::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  invalidate();
}

void TextField::setFontName(std::string name) {
  if (name == fontName_) return;
  fontName_ = std::move(name);
  invalidate();
}

void TextField::setFontSize(float size) {
  if (size == fontSize_ || !std::isfinite(size)) return;
  fontSize_ = size;
  invalidate();
}

void TextField::setColor(uint32_t rgb) {
  if (rgb == color_) return;
  color_ = rgb;
  // The colour is read in render(), so the layout stays valid.
  setRequiresRedraw();
}

void TextField::setLetterSpacing(float units) {
  if (units == letterSpacing_ || !std::isfinite(units)) return;
  letterSpacing_ = units;
  invalidate();
}

void TextField::setAlign(TextAlign align) {
  if (align == align_) return;
  align_ = align;
  invalidate();
}

void TextField::setWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  wordWrap_ = wrap;
  invalidate();
}

void TextField::setSize(float width, float height) {
  // Checked before the clamp, which would turn NaN into 0 and so into "follow the text".
  if (!std::isfinite(width) || !std::isfinite(height)) return;
  width = std::max(0.0f, width);
  height = std::max(0.0f, height);
  if (width == boxWidth_ && height == boxHeight_) return;
  boxWidth_ = width;
  boxHeight_ = height;
  invalidate();
}

// The value includes the object's own scale: at scaleX 2 or -2, a width of 100 makes a box of 50.
// At scale 0 no box could give the width, so the call is ignored.
void TextField::setWidth(float value) {
  if (scaleX() != 0) setSize(value / std::fabs(scaleX()), boxHeight_);
}

void TextField::setHeight(float value) {
  if (scaleY() != 0) setSize(boxWidth_, value / std::fabs(scaleY()));
}

void TextField::onStageChanged() {
  // Another stage may draw at another scale; the layout checks the scale itself.
  setRequiresRedraw();
}

float TextField::renderScale() const {
  const Stage* s = stage();
  return s ? s->contentScale() : 1.0f;
}

// The returned reference lasts until the next rebuild or invalidate().
const TextField::Layout& TextField::layout(bool placed) const {
  uint64_t generation = FontLibrary::instance().generation();
  float scale = renderScale();
  if (layout_ && layout_->generation == generation && layout_->scale == scale &&
      (layout_->placed || !placed)) {
    return *layout_;
  }
  // Stored before it is filled, so the early returns below also cache an empty layout with all
  // measures 0. A missing font is not looked up again until the generation, the scale or a
  // property changes.
  layout_ = std::make_unique<Layout>();
  Layout& out = *layout_;
  out.generation = generation;
  out.scale = scale;
  out.font = FontLibrary::instance().get(fontName_);
  if (!out.font) {
    static std::set<std::string> warned;
    if (!text_.empty() && warned.insert(fontName_).second) {
      Log::warn(str("TextField: font '", fontName_, "' is not loaded; text stays empty"));
    }
    return out;
  }
  if (!(fontSize_ > 0) || text_.empty()) return out;
  float wanted = std::clamp(fontSize_ * scale, 1.0f, static_cast<float>(Font::MAX_PIXEL_SIZE));
  int pixelSize = static_cast<int>(std::lround(wanted));
  out.atlas = out.font->atlas(pixelSize);
  if (!out.atlas) return out;
  // Uses the rounded size, not the scale: size 13 at scale 1.25 wants 16.25, gets 16, and k is 16
  // / 13. Dividing by k then brings the pixel measures back to units.
  float k = pixelSize / fontSize_;  // pixels per unit at this size
  float wrapPx = (wordWrap_ && boxWidth_ > 0) ? boxWidth_ * k : INFINITY;

  const std::vector<Line> lines =
      breakText(Utf8::decode(text_), *out.atlas, letterSpacing_ * k, wrapPx);

  float widest = 0;
  for (const Line& line : lines) widest = std::max(widest, line.width);
  // Without a box width the widest line is the box. If that is 80, a line of 50 starts at 15 when
  // centred and at 30 when right-aligned. A line wider than a set box gets a negative offset.
  float boxPx = boxWidth_ > 0 ? boxWidth_ * k : widest;
  float lineHeight = out.atlas->lineHeight();
  out.left = INFINITY;
  for (size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    float offset = 0;
    if (align_ == TextAlign::Center) offset = std::round((boxPx - line.width) / 2);
    if (align_ == TextAlign::Right) offset = std::round(boxPx - line.width);
    out.left = std::min(out.left, offset);
    for (const LineChar& ch : line.chars) {
      const Glyph& g = *ch.glyph;
      // Nothing to draw, but its advance has already moved the pen.
      if (g.page < 0) continue;
      float gx = std::round(offset + ch.x) + g.offsetX;
      float gy = n * lineHeight + g.offsetY;
      out.glyphs.push_back(
          {g.page, g.region, {gx / k, gy / k, g.region.width / k, g.region.height / k}});
    }
  }
  for (const PlacedGlyph& g : out.glyphs) out.pages.push_back(g.page);
  // unique removes only neighbouring duplicates, hence the sort: 1, 0, 1 becomes 0, 1.
  std::sort(out.pages.begin(), out.pages.end());
  out.pages.erase(std::unique(out.pages.begin(), out.pages.end()), out.pages.end());
  // A long history keeps many layouts: none holds more than its glyphs.
  out.glyphs.shrink_to_fit();
  out.pages.shrink_to_fit();
  if (lines.empty()) out.left = 0;
  out.width = widest / k;
  out.height = lines.size() * lineHeight / k;
  out.left /= k;
  out.lines = static_cast<int>(lines.size());
  return out;
}

void TextField::releaseGlyphs() {
  if (!layout_) return;
  layout_->glyphs.clear();
  // clear() alone would keep the memory reserved.
  layout_->glyphs.shrink_to_fit();
  layout_->pages.clear();
  layout_->pages.shrink_to_fit();
  layout_->placed = false;
}

float TextField::textWidth() const {
  return layout().width;
}
float TextField::textHeight() const {
  return layout().height;
}
int TextField::numLines() const {
  return layout().lines;
}

// Breaks the text again, since the layout keeps no characters; k, spacing and wrap width must
// match those in layout() or the lines would differ. Tabs come back as blanks, and blanks at line
// ends are missing.
std::vector<std::string> TextField::lineTexts() const {
  const Layout& out = layout();
  std::vector<std::string> texts;
  if (!out.atlas) return texts;
  const float k = out.atlas->pixelSize() / fontSize_;
  const float wrapPx = (wordWrap_ && boxWidth_ > 0) ? boxWidth_ * k : INFINITY;
  for (const Line& line : breakText(Utf8::decode(text_), *out.atlas, letterSpacing_ * k, wrapPx)) {
    std::u32string chars;
    for (const LineChar& ch : line.chars) chars += ch.c;
    texts.push_back(Utf8::encode(chars));
  }
  return texts;
}

Rect TextField::textBounds() const {
  const Layout& l = layout();
  return {l.left, 0, l.width, l.height};
}

// Each side of the box that is 0 takes the text's measure instead; text reaching beyond a set side
// does not enlarge the bounds.
Rect TextField::localBounds() const {
  const Layout& l = layout();
  return {0, 0, boxWidth_ > 0 ? boxWidth_ : l.width, boxHeight_ > 0 ? boxHeight_ : l.height};
}

DisplayObject* TextField::hitTest(Point local) {
  return DisplayObject::hitTest(local);
}

void TextField::render(Painter& painter, float parentAlpha) {
  const Layout& l = layout(true);
  if (l.glyphs.empty() || !l.atlas) return;
  painter.countObject();
  std::vector<Painter::Piece> pieces;
  pieces.reserve(l.glyphs.size());
  // One batch per glyph page (usually there is one).
  for (int page : l.pages) {
    const auto& source = l.atlas->page(page);
    float pw = static_cast<float>(source->width()), ph = static_cast<float>(source->height());
    pieces.clear();
    for (const PlacedGlyph& g : l.glyphs) {
      if (g.page != page) continue;
      pieces.push_back(
          {g.quad, {g.region.x / pw, g.region.y / ph, g.region.width / pw, g.region.height / ph}});
    }
    // Colour glyphs (emoji) keep their own colours.
    const uint32_t tint = l.atlas->pageIsColour(page) ? 0xFFFFFF : color_;
    // The array is refilled for the next page, so the pointer is good only during this call.
    painter.addPieces(source.get(), pieces.data(), static_cast<int>(pieces.size()), tint,
                      parentAlpha * alpha());
  }
}

}  // namespace fw
