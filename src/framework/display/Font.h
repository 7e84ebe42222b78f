#pragma once
// A TTF font kept in memory; glyph atlases are made from it per pixel size on first use.
// Loading never throws: a missing or broken font gives nullptr and a log line.
// Reading the bytes may happen on any thread; opening (fromBytes) and atlases on the UI thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/display/GlyphAtlas.h"

namespace fw {

class Font {
 public:
  static constexpr int MAX_PIXEL_SIZE = 512;

  static std::shared_ptr<Font> fromFile(const std::string& path);
  // `what` names the data in log lines.
  static std::shared_ptr<Font> fromBytes(std::vector<uint8_t> bytes, const std::string& what);

  explicit Font(std::vector<uint8_t> bytes, std::string what, bool scalable = true);
  // The atlas for a pixel size (clamped to 1..MAX_PIXEL_SIZE); nullptr if the font cannot be
  // opened at it.
  GlyphAtlas* atlas(int pixelSize);
  // The atlases made so far by pixel size (null where the font could not be opened).
  const std::map<int, std::unique_ptr<GlyphAtlas>>& atlases() const { return atlases_; }
  const std::string& what() const { return what_; }
  // False for a font of fixed bitmap sizes only (colour emoji).
  bool scalable() const { return scalable_; }

 private:
  std::vector<uint8_t> bytes_;  // TTF_Font reads from these while it lives
  std::string what_;
  bool scalable_;
  std::map<int, std::unique_ptr<GlyphAtlas>> atlases_;
};

}  // namespace fw
