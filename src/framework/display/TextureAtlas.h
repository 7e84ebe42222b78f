#pragma once
// Named regions of one texture, described by Starling/Sparrow XML:
//   <TextureAtlas imagePath="x.png">
//     <SubTexture name="a" x="0" y="0" width="10" height="10"
//                 frameX="-2" frameY="-2" frameWidth="14" frameHeight="14"/>
//   </TextureAtlas>
// frameX/frameY are the (zero or negative) offsets of the trimmed region in its original box.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/display/Texture.h"

namespace fw {

class TextureAtlas {
 public:
  // Parses the description for `texture`. Entries that are broken or lie outside the texture are
  // passed over with a log line; XML that does not parse gives nullptr. `what` names it in logs.
  static std::shared_ptr<TextureAtlas> fromXml(std::string_view xml,
                                               std::shared_ptr<Texture> texture,
                                               const std::string& what);
  // Reads the description and the picture its imagePath names, beside it.
  static std::shared_ptr<TextureAtlas> fromFile(const std::string& xmlPath);
  // The imagePath of a description, if it is one.
  static std::optional<std::string> imagePath(std::string_view xml);

  explicit TextureAtlas(std::shared_ptr<Texture> texture) : texture_(std::move(texture)) {}

  std::shared_ptr<Texture> getTexture(const std::string& name) const;
  // Region names starting with prefix, sorted ascending; and their textures in that order.
  std::vector<std::string> getNames(const std::string& prefix = "") const;
  std::vector<std::shared_ptr<Texture>> getTextures(const std::string& prefix = "") const;
  bool addRegion(const std::string& name, Rect region, std::optional<Rect> frame = std::nullopt);
  void removeRegion(const std::string& name) { regions_.erase(name); }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  size_t size() const { return regions_.size(); }

 private:
  std::shared_ptr<Texture> texture_;
  std::map<std::string, std::shared_ptr<Texture>> regions_;
};

}  // namespace fw
