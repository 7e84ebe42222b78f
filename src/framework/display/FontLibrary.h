#pragma once
// The fonts text fields find by name ("Lato-Light"). One per process, used on the UI thread.
#include <map>
#include <memory>
#include <string>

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
  // Counts changes, so text fields know when to look their font up again.
  uint64_t generation() const { return generation_; }

 private:
  std::map<std::string, std::shared_ptr<Font>> fonts_;
  uint64_t generation_ = 1;
};

}  // namespace fw
