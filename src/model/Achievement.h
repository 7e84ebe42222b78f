#pragma once
// One row of `achievements`.
#include <cstdint>
#include <memory>
#include <string>

namespace vedra {

struct Achievement {
  int64_t id = 0;
  std::string title_id;  // text identifier of the title
  int64_t vedra_points = 0;
  int64_t chapter_id = 0;
  int64_t unlocked = 0;
};

using AchievementPtr = std::shared_ptr<Achievement>;

}  // namespace vedra
