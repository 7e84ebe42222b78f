#pragma once
// The glyphs a start drew first, kept for the next one. Rasterising a character costs about
// 60 µs and the first one of a font size about ten times that (the size is opened and hinted);
// the first picture of a chat needs some two hundred of them. The next start rasterises the
// same ones while it has nothing else to do (its story key is being derived), font by font as
// each font arrives, so its first picture finds them made. What it describes is only a guess
// of the next start's text: a wrong or damaged list costs some idle work, never a wrong glyph.
// UI thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/Lifetime.h"

namespace fw {

class EventLoop;

class GlyphWarmup {
 public:
  // A line per font size in use: "font name<TAB>pixel size<TAB>the characters (UTF-8)".
  static std::string describe();

  // `afterStep` runs after each font size is made (to ready the glyph pages for drawing).
  explicit GlyphWarmup(EventLoop& loop, std::function<void()> afterStep = {})
      : loop_(loop), afterStep_(std::move(afterStep)) {}
  // What to rasterise, as describe() wrote it; lines that do not parse are passed over.
  void plan(const std::string& described);
  // Rasterises what the plan holds for a font that has just come into the FontLibrary: one font
  // size per turn of the loop, so that the loop's other work goes in between.
  void fontArrived(const std::string& name);
  // Font sizes of the plan not yet rasterised.
  size_t pending() const;

  static constexpr size_t MAX_LINES = 64;
  static constexpr size_t MAX_CHARACTERS = 1024;  // per font size

 private:
  struct Size {
    int pixelSize = 0;
    std::u32string characters;
  };
  void warmNext(std::string name);

  EventLoop& loop_;
  std::function<void()> afterStep_;
  std::map<std::string, std::vector<Size>> plan_;  // by font name
  Lifetime lifetime_;                              // last: posted steps end with it
};

}  // namespace fw
