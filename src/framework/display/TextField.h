#pragma once
// Text in a TTF font from the FontLibrary, drawn from glyph atlases made for the pixel size it
// appears at on screen (so it is crisp at every stage scale).
//
// The box: width 0 means as wide as the text, height 0 as high as the text. With word wrap on
// and a width set, lines break at blanks (a word longer than a line breaks between characters);
// otherwise the text is one line. "\n" always starts a new line. Lines are aligned left, centred
// or right inside the box width.
// Text is UTF-8; invalid bytes show as U+FFFD. A character the font lacks comes from the first
// fallback font of the FontLibrary that has it (emoji in colour); with none, it shows as U+FFFD,
// or "?" when the font has no U+FFFD either. An unknown font draws nothing and measures 0, with one
// log line.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/display/DisplayObject.h"

namespace fw {

enum class TextAlign { Left, Center, Right };

class GlyphAtlas;

class TextField : public DisplayObject {
 public:
  TextField(float width = 0, float height = 0, std::string text = "", std::string fontName = "",
            float fontSize = 12, uint32_t color = 0x000000);
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& fontName() const { return fontName_; }
  void setFontName(std::string name);
  float fontSize() const { return fontSize_; }  // units
  void setFontSize(float size);
  uint32_t color() const { return color_; }  // 0xRRGGBB
  void setColor(uint32_t rgb);
  // Units added after every character (negative pulls letters together).
  float letterSpacing() const { return letterSpacing_; }
  void setLetterSpacing(float units);
  TextAlign align() const { return align_; }
  void setAlign(TextAlign align);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool wrap);

  // The box (0: follow the text).
  void setSize(float width, float height);
  float boxWidth() const { return boxWidth_; }
  float boxHeight() const { return boxHeight_; }
  void setWidth(float value) override;
  void setHeight(float value) override;

  // The laid-out text in own units: the widest line, and all lines from the top.
  float textWidth() const;
  float textHeight() const;
  // Where the text lies inside the box (alignment included).
  Rect textBounds() const;
  int numLines() const;
  // The text of each laid-out line, as wrapping broke it.
  std::vector<std::string> lineTexts() const;
  // Lets go of the placed glyphs until the text is drawn again (a text far off screen); its
  // measures stay, and nothing it shows changes.
  void releaseGlyphs();

  DisplayObject* hitTest(Point local) override;
  void render(Painter& painter, float parentAlpha) override;

 protected:
  Rect localBounds() const override;
  void onStageChanged() override;

 private:
  struct PlacedGlyph {
    int page;
    Rect region;  // in the page, pixels
    Rect quad;    // in own units
  };
  struct Layout;
  // The measures, and with placed the glyphs as well.
  const Layout& layout(bool placed = false) const;
  void invalidate();
  float renderScale() const;

  std::string text_;
  std::string fontName_;
  float fontSize_;
  uint32_t color_;
  float letterSpacing_ = 0;
  TextAlign align_ = TextAlign::Left;
  bool wordWrap_ = false;
  float boxWidth_;
  float boxHeight_;
  mutable std::unique_ptr<Layout> layout_;
};

}  // namespace fw
