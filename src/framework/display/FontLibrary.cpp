#include "framework/display/FontLibrary.h"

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

}  // namespace fw
