// libFuzzer target for texture atlas descriptions (XML): any bytes are read as the atlas of a
// 512 x 512 picture. Every region it keeps must lie inside the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/Log.h"
#include "framework/display/TextureAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Refusals are logged by design; a fuzzing run would drown in them.
  static const bool quiet = (fw::Log::setSink([](fw::LogLevel, std::string_view) {}), true);
  (void)quiet;
  static const auto picture = fw::Texture::fromColor(512, 512, 0xff808080);
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  (void)fw::TextureAtlas::imagePath(xml);
  auto atlas = fw::TextureAtlas::fromXml(xml, picture, "fuzz");
  if (!atlas) return 0;
  for (const auto& texture : atlas->getTextures()) {
    if (!texture) std::abort();
    const fw::Rect& r = texture->region();
    if (!(r.x >= 0 && r.y >= 0 && r.x + r.width <= 512 && r.y + r.height <= 512)) std::abort();
    (void)texture->width();
    (void)texture->height();
  }
  return 0;
}
