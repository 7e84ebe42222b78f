/*
 * Loads font bytes and opens them as SDL_ttf fonts. Loading opens the bytes briefly at two sizes,
 * to check them and to see whether the font scales, and closes both again. The fonts that draw are
 * opened later by atlas(), which hands each one to a GlyphAtlas that closes it. Every open font
 * reads from the one byte buffer the Font holds.
 */
#include "framework/display/Font.h"

#include <algorithm>
#include <mutex>

#include <SDL_ttf.h>

#include "framework/core/Files.h"
#include "framework/core/Log.h"

namespace fw {
namespace {

// The outcome of the first call is kept: after a failed start each later call returns false at
// once, with no retry and no second log line.
bool ensureTtf() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ok) Log::error(str("fonts: SDL2_ttf does not start: ", TTF_GetError()));
  });
  return ok;
}

// SDL does not copy the bytes, so they must outlive the returned font. The 1 passes the stream to
// SDL_ttf, which closes it with the font, or at once if opening fails.
TTF_Font* openFont(const std::vector<uint8_t>& bytes, int pixelSize) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  return rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
}

}  // namespace

std::shared_ptr<Font> Font::fromFile(const std::string& path) {
  std::string error;
  auto bytes = files::readBytes(path, &error);
  if (!bytes) {
    Log::warn(str("font '", path, "' cannot be read: ", error));
    return nullptr;
  }
  return fromBytes(std::move(*bytes), path);
}

std::shared_ptr<Font> Font::fromBytes(std::vector<uint8_t> bytes, const std::string& what) {
  if (!ensureTtf()) return nullptr;
  if (bytes.empty()) {
    Log::warn(str("font '", what, "' is empty"));
    return nullptr;
  }
  TTF_Font* probe = openFont(bytes, 16);
  if (!probe) {
    Log::warn(str("font '", what, "' cannot be opened: ", TTF_GetError()));
    return nullptr;
  }
  // A font of fixed bitmap sizes opens at the same height whatever size is asked for.
  const int small = TTF_FontHeight(probe);
  TTF_CloseFont(probe);
  TTF_Font* larger = openFont(bytes, 32);
  // Heights of 19 and 38 mean scalable, 109 and 109 mean fixed. A font that opens at 16 but not at
  // 32 counts as scalable.
  const bool scalable = !larger || TTF_FontHeight(larger) != small;
  if (larger) TTF_CloseFont(larger);
  return std::make_shared<Font>(std::move(bytes), what, scalable);
}

Font::Font(std::vector<uint8_t> bytes, std::string what, bool scalable)
    : bytes_(std::move(bytes)), what_(std::move(what)), scalable_(scalable) {}

// The map keeps ownership and no entry is ever removed, so the returned pointer is good for as
// long as this Font lives.
GlyphAtlas* Font::atlas(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
  auto it = atlases_.find(pixelSize);
  if (it != atlases_.end()) return it->second.get();
  TTF_Font* font = ensureTtf() ? openFont(bytes_, pixelSize) : nullptr;
  if (!font) {
    Log::warn(str("font '", what_, "' cannot be opened at ", pixelSize, " px: ", TTF_GetError()));
    atlases_[pixelSize] = nullptr;  // do not try again every frame
    return nullptr;
  }
  auto& slot = atlases_[pixelSize];
  slot = std::make_unique<GlyphAtlas>(font, pixelSize, scalable_);
  return slot.get();
}

}  // namespace fw
