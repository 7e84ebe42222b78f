#pragma once
// One row of `chat_types`: a look of the chat (the two sides' names, atlas, palette, layout).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace vedra {

struct ChatType {
  int64_t id = 0;
  std::string name;
  std::string username_left;   // the contact's side: reminders' title, "is writing" line
  std::string username_right;  // the player's side
  std::string atlas;
  int64_t active = 0;
  int64_t default_type = 0;  // 1: the standard layout
  std::string payload;       // as stored
  // The palette: `colors` of the payload when it has one, else the payload object itself;
  // an empty object when the payload is no JSON object.
  nlohmann::json colors = nlohmann::json::object();

  bool isDefault() const { return default_type == 1; }
  // The palette's colour under key (0xRRGGBB as the story compiler stores it, or the text
  // "#RRGGBB"), or fallback when it has none.
  uint32_t color(const std::string& key, uint32_t fallback = 0xFFFFFF) const {
    if (!colors.is_object()) return fallback;
    auto it = colors.find(key);
    if (it != colors.end() && it->is_number_integer()) {
      const int64_t value = it->get<int64_t>();
      return value >= 0 && value <= 0xFFFFFF ? static_cast<uint32_t>(value) : fallback;
    }
    if (it == colors.end() || !it->is_string()) return fallback;
    const std::string& text = it->get_ref<const std::string&>();
    if (text.size() != 7 || text[0] != '#') return fallback;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str() + 1, &end, 16);
    return end && *end == '\0' ? static_cast<uint32_t>(value) : fallback;
  }
};

using ChatTypePtr = std::shared_ptr<ChatType>;

}  // namespace vedra
