/*
 * Writes the characters drawn so far as text and later rasterises them again from that text.
 * describe() reads the atlases of the library's fonts, and plan() parses such text into sizes per
 * font name. plan() has to run before fontArrived(), which does nothing for a name not in the
 * plan. From there warmNext() makes one size and posts itself again until the name has none left.
 */
#include "framework/display/GlyphWarmup.h"

#include <charconv>
#include <set>
#include <sstream>

#include "framework/core/EventLoop.h"
#include "framework/display/Font.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/Utf8.h"

namespace fw {

std::string GlyphWarmup::describe() {
  std::string out;
  std::set<const Font*> seen;  // a font known by two names is described once
  for (const auto& [name, font] : FontLibrary::instance().fonts()) {
    if (!font || !seen.insert(font.get()).second) continue;
    for (const auto& [size, atlas] : font->atlases()) {
      if (!atlas) continue;
      const std::u32string characters = atlas->characters();
      if (characters.empty()) continue;
      out += name + '\t' + std::to_string(size) + '\t' + Utf8::encode(characters) + '\n';
    }
  }
  return out;
}

void GlyphWarmup::plan(const std::string& described) {
  plan_.clear();
  std::istringstream lines(described);
  std::string line;
  size_t taken = 0;
  // Only accepted lines count towards the limit; skipped ones do not use it up.
  while (taken < MAX_LINES && std::getline(lines, line)) {
    const size_t tab1 = line.find('\t');
    // Without a first tab the npos is passed on, so one test below covers both missing tabs.
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos || tab1 == 0) continue;
    Size size;
    const char* first = line.data() + tab1 + 1;
    const char* last = line.data() + tab2;
    auto [end, failed] = std::from_chars(first, last, size.pixelSize);
    // The number must fill the whole field: "12px" stops before the tab and is skipped, as are 0
    // and 513.
    if (failed != std::errc() || end != last || size.pixelSize < 1 ||
        size.pixelSize > Font::MAX_PIXEL_SIZE) {
      continue;
    }
    const std::string_view text(line.data() + tab2 + 1, line.size() - tab2 - 1);
    if (!Utf8::isValid(text)) continue;
    size.characters = Utf8::decode(text);
    if (size.characters.empty()) continue;
    if (size.characters.size() > MAX_CHARACTERS) size.characters.resize(MAX_CHARACTERS);
    plan_[line.substr(0, tab1)].push_back(std::move(size));
    ++taken;
  }
}

void GlyphWarmup::fontArrived(const std::string& name) {
  if (plan_.count(name)) loop_.post(lifetime_.wrap([this, name] { warmNext(name); }));
}

void GlyphWarmup::warmNext(std::string name) {
  auto it = plan_.find(name);
  // A font that arrives twice starts two chains on the same plan; the one that finds nothing left
  // ends here.
  if (it == plan_.end() || it->second.empty()) return;
  // Sizes go from the back, so of 12 and 24 listed in that order 24 is made first. The size leaves
  // the plan before the font is looked up, so a missing font uses it up too.
  Size size = std::move(it->second.back());
  it->second.pop_back();
  if (it->second.empty()) plan_.erase(it);
  // The font may have gone or been replaced since it arrived: whatever holds the name now.
  if (auto font = FontLibrary::instance().get(name)) {
    if (GlyphAtlas* atlas = font->atlas(size.pixelSize)) {
      for (char32_t cp : size.characters) atlas->glyph(cp);
    }
  }
  if (afterStep_) afterStep_();
  // Looked up afresh by name, because the entry may have been erased above and afterStep_ may have
  // changed the plan.
  if (plan_.count(name)) loop_.post(lifetime_.wrap([this, name] { warmNext(name); }));
}

size_t GlyphWarmup::pending() const {
  size_t count = 0;
  for (const auto& [name, sizes] : plan_) count += sizes.size();
  return count;
}

}  // namespace fw
