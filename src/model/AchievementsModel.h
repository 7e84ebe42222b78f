#pragma once
// The achievements that decisions unlock; the first unlock adds its points to the player's. UI
// thread only.
#include <optional>
#include <vector>

#include "model/Achievement.h"
#include "model/MainModel.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class AchievementsModel : public MainModel {
 public:
  static constexpr const char* ACHIEVEMENT_UNLOCKED = "achievementUnlocked";

  // Reads the achievements by chapter, then id; INIT follows.
  explicit AchievementsModel(ModelHost& host);

  void init(std::optional<DBRows> rows);

  // Marks it unlocked (stored), adds its points to the setting `vedra_points` and announces
  // ACHIEVEMENT_UNLOCKED on the app's events with the achievement as data. It pays once per
  // game: an achievement already unlocked (a replayed chapter takes the same decision again)
  // changes nothing. An unknown id does nothing.
  void unlockAchievement(int64_t id);

  const std::vector<AchievementPtr>& getAchievements() const { return achievements_; }
  std::vector<AchievementPtr> getUnlockedAchievements() const;

 private:
  std::vector<AchievementPtr> achievements_;
};

}  // namespace vedra
