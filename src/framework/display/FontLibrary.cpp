#include "framework/display/FontLibrary.h"

#include <utility>

namespace fw {

FontLibrary& FontLibrary::instance() {
  static FontLibrary library;
  return library;
}

void FontLibrary::add(const std::string& name, std::shared_ptr<Font> font) {
  if (!font) return;
  fonts_[name] = std::move(font);
  ++generation_;
}

void FontLibrary::remove(const std::string& name) {
  if (fonts_.erase(name)) ++generation_;
}

std::shared_ptr<Font> FontLibrary::get(const std::string& name) const {
  auto it = fonts_.find(name);
  return it == fonts_.end() ? nullptr : it->second;
}

void FontLibrary::setFallbackFiles(std::vector<std::string> paths) {
  pendingFallbacks_ = std::move(paths);
  fallbacks_.clear();
  ++generation_;
}

void FontLibrary::addFallback(std::shared_ptr<Font> font) {
  if (!font) return;
  fallbacks();  // the pending files come first
  fallbacks_.push_back(std::move(font));
  ++generation_;
}

const std::vector<std::shared_ptr<Font>>& FontLibrary::fallbacks() {
  if (!pendingFallbacks_.empty()) {
    // The path list is emptied before loading, so a file that fails is not read again on the next
    // call. Loading leaves the generation alone, as setting the paths has already raised it.
    for (const std::string& path : std::exchange(pendingFallbacks_, {})) {
      if (auto font = Font::fromFile(path)) fallbacks_.push_back(std::move(font));  // else logged
    }
  }
  return fallbacks_;
}

std::vector<std::string> FontLibrary::systemFallbackFiles() {
  return {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
}

}  // namespace fw
