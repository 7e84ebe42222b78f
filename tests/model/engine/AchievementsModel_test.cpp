#include "model/AchievementsModel.h"

#include <gtest/gtest.h>

#include "EngineGame.h"

namespace vedra {
namespace {

using enginetest::EngineGame;

// Dying in the last chapter and replaying it took the same decisions again and paid again.
TEST(AchievementsModel, AnAchievementUnlockedTwicePaysOnce) {
  EngineGame game("branches");
  game.patch(
      "INSERT INTO achievements (id, title_id, vedra_points, chapter_id, unlocked) VALUES "
      "(5, 'early', 3, 0, 1)");
  game.start(false);
  AchievementsModel& achievements = *game.world().achievementsModel();
  ASSERT_EQ(achievements.getAchievements().size(), 2u);
  EXPECT_EQ(achievements.getAchievements().front()->id, 5);  // by chapter, then id
  EXPECT_EQ(achievements.getUnlockedAchievements().size(), 1u);
  std::vector<nlohmann::json> announced;
  game.world().appEvents().addEventListener(AchievementsModel::ACHIEVEMENT_UNLOCKED,
                                            [&](fw::Event& e) { announced.push_back(e.data); });
  achievements.unlockAchievement(1);
  achievements.unlockAchievement(1);   // the replayed chapter takes the same decision again
  achievements.unlockAchievement(5);   // unlocked before this run: nothing
  achievements.unlockAchievement(42);  // no such achievement: nothing
  game.world().settle();
  EXPECT_EQ(game.settings().getSettingInt("vedra_points"), 10);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0]["title_id"], "achievement_ally_title");
  EXPECT_EQ(announced[0]["vedra_points"], 10);
  EXPECT_EQ(achievements.getUnlockedAchievements().size(), 2u);
  EXPECT_EQ(game.query("SELECT unlocked FROM achievements WHERE id = 1")->front()["unlocked"], 1);
  EXPECT_EQ(game.query("SELECT vedra_points FROM settings")->front()["vedra_points"], 10);
}

}  // namespace
}  // namespace vedra
