#pragma once
// The fonts text fields find by name ("Lato-Light"). One per process, used on the UI thread.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/display/Font.h"

namespace fw {

class FontLibrary {
 public:
  static FontLibrary& instance();

  // Replaces a font of the same name; text fields using it lay out again on their next frame.
  void add(const std::string& name, std::shared_ptr<Font> font);
  void remove(const std::string& name);
  std::shared_ptr<Font> get(const std::string& name) const;
  bool has(const std::string& name) const { return fonts_.count(name) != 0; }
  const std::map<std::string, std::shared_ptr<Font>>& fonts() const { return fonts_; }
  // Counts changes, so text fields know when to look their font up again.
  uint64_t generation() const { return generation_; }

  // Fonts that stand in, glyph by glyph, for characters a text's own font lacks (emoji,
  // symbols), tried in order. They are read on the first character that needs them; a file
  // that cannot be read is left out with a log line. Set them before text is drawn: glyphs
  // already made are not made again.
  void setFallbackFiles(std::vector<std::string> paths);
  void addFallback(std::shared_ptr<Font> font);
  const std::vector<std::shared_ptr<Font>>& fallbacks();
  // The desktop's stand-ins as Debian installs them: Noto Color Emoji, then DejaVu Sans.
  static std::vector<std::string> systemFallbackFiles();

 private:
  std::map<std::string, std::shared_ptr<Font>> fonts_;
  std::vector<std::string> pendingFallbacks_;
  std::vector<std::shared_ptr<Font>> fallbacks_;
  uint64_t generation_ = 1;
};

}  // namespace fw
