/*
 * Builds a set of named texture regions from an XML description and its picture. fromFile() reads
 * the XML, loads the image it names and hands both to fromXml(), which adds the SubTexture
 * elements one by one. A bad entry is logged and skipped, so a loaded atlas may lack some names.
 * Lookups go by exact name or by prefix over the regions, which are kept in name order.
 */
#include "framework/display/TextureAtlas.h"

#include <cmath>
#include <cstdlib>

#include <pugixml.hpp>

#include "framework/core/Files.h"
#include "framework/core/Log.h"

namespace fw {
namespace {

// Trailing blanks and tabs are allowed, while an empty value, infinity and NaN fail. out may be
// overwritten even when the result is false.
bool readNumber(const pugi::xml_node& node, const char* name, float& out) {
  pugi::xml_attribute attr = node.attribute(name);
  if (!attr) return false;
  // Strictly a number: "zero" or "12px" is an error, not 0 or 12.
  const char* text = attr.value();
  char* end = nullptr;
  out = std::strtof(text, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  return end != text && end && *end == '\0' && std::isfinite(out);
}

// "ui/a.xml" gives "ui"; a bare "a.xml" gives ".".
std::string dirName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

// A parse error, a missing root and a missing path all give nullopt without a log line; fromFile()
// logs for them.
std::optional<std::string> TextureAtlas::imagePath(std::string_view xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
  pugi::xml_node root = doc.child("TextureAtlas");
  if (!root) return std::nullopt;
  std::string path = root.attribute("imagePath").as_string();
  if (path.empty()) return std::nullopt;
  return path;
}

std::shared_ptr<TextureAtlas> TextureAtlas::fromXml(std::string_view xml,
                                                    std::shared_ptr<Texture> texture,
                                                    const std::string& what) {
  if (!texture) {
    Log::warn(str("atlas '", what, "': no texture"));
    return nullptr;
  }
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    Log::warn(str("atlas '", what, "' does not parse: ", parsed.description(), " at byte ",
                  parsed.offset));
    return nullptr;
  }
  pugi::xml_node root = doc.child("TextureAtlas");
  if (!root) {
    Log::warn(str("atlas '", what, "' has no TextureAtlas element"));
    return nullptr;
  }
  auto atlas = std::make_shared<TextureAtlas>(std::move(texture));
  for (pugi::xml_node sub : root.children("SubTexture")) {
    std::string name = sub.attribute("name").as_string();
    Rect region;
    if (name.empty() || !readNumber(sub, "x", region.x) || !readNumber(sub, "y", region.y) ||
        !readNumber(sub, "width", region.width) || !readNumber(sub, "height", region.height)) {
      Log::warn(str("atlas '", what, "': SubTexture '", name, "' lacks a name or a number"));
      continue;
    }
    if (sub.attribute("rotated").as_bool(false)) {
      Log::warn(str("atlas '", what, "': rotated SubTexture '", name, "' is not supported"));
      continue;
    }
    std::optional<Rect> frame;
    Rect f;
    // All four numbers are needed; otherwise the region counts as untrimmed. They are read into f
    // first because a failure midway leaves it half filled.
    if (readNumber(sub, "frameX", f.x) && readNumber(sub, "frameY", f.y) &&
        readNumber(sub, "frameWidth", f.width) && readNumber(sub, "frameHeight", f.height)) {
      frame = f;
    }
    if (!atlas->addRegion(name, region, frame)) {
      Log::warn(str("atlas '", what, "': SubTexture '", name, "' lies outside the texture"));
    }
  }
  return atlas;
}

std::shared_ptr<TextureAtlas> TextureAtlas::fromFile(const std::string& xmlPath) {
  std::string error;
  auto xml = files::readText(xmlPath, &error);
  if (!xml) {
    Log::warn(str("atlas '", xmlPath, "' cannot be read: ", error));
    return nullptr;
  }
  auto image = imagePath(*xml);
  if (!image) {
    Log::warn(str("atlas '", xmlPath, "' names no imagePath (or does not parse)"));
    return nullptr;
  }
  // The image path is taken relative to the XML file's directory, not the working directory.
  auto texture = Texture::fromFile(files::join(dirName(xmlPath), *image));
  if (!texture) {
    Log::warn(str("atlas '", xmlPath, "': its image '", *image, "' is missing"));
    return nullptr;
  }
  return fromXml(*xml, std::move(texture), xmlPath);
}

std::shared_ptr<Texture> TextureAtlas::getTexture(const std::string& name) const {
  auto it = regions_.find(name);
  return it == regions_.end() ? nullptr : it->second;
}

// Names sharing a prefix lie next to each other in the ordered map, so the walk starts at the
// first candidate and stops at the first mismatch. The order is that of strings: "walk_10" comes
// before "walk_2", so numbered frames need leading zeros to come out in sequence.
std::vector<std::string> TextureAtlas::getNames(const std::string& prefix) const {
  std::vector<std::string> names;
  for (auto it = regions_.lower_bound(prefix);
       it != regions_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    names.push_back(it->first);
  }
  return names;
}

std::vector<std::shared_ptr<Texture>> TextureAtlas::getTextures(const std::string& prefix) const {
  std::vector<std::shared_ptr<Texture>> textures;
  for (const auto& name : getNames(prefix)) textures.push_back(regions_.at(name));
  return textures;
}

// Stricter than subTexture(), which would clip: a region 60 wide at x 50 in a texture 100 wide is
// refused. The bounds start at 0, 0 because regions count from the texture's own corner, even if
// that texture is itself part of a larger source. A repeated name replaces the earlier region.
bool TextureAtlas::addRegion(const std::string& name, Rect region, std::optional<Rect> frame) {
  if (!texture_ || region.empty()) return false;
  Rect bounds{0, 0, texture_->region().width, texture_->region().height};
  if (!(Rect::intersection(region, bounds) == region)) return false;
  regions_[name] = Texture::subTexture(texture_, region, frame);
  return true;
}

}  // namespace fw
