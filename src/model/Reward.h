#pragma once
// One row of `rewards`: what the player's points earn.
#include <cstdint>
#include <memory>
#include <string>

namespace vedra {

struct Reward {
  int64_t id = 0;
  std::string kind;
  int64_t points_needed = 0;
  std::string file_name;
  std::string file_ext;
  int64_t sort = 0;
  std::string title_id;
  std::string desc_id;
};

using RewardPtr = std::shared_ptr<Reward>;

}  // namespace vedra
