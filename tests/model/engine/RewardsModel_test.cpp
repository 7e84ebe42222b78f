/*
 * Checks that rewards come in the order of their sort column and that the points split them into
 * those earned and the next one to earn, using three rows that replace the game's own.
 */
#include "model/RewardsModel.h"

#include <gtest/gtest.h>

#include "EngineGame.h"

namespace vedra {
namespace {

using enginetest::EngineGame;

std::vector<int64_t> ids(const std::vector<RewardPtr>& rewards) {
  std::vector<int64_t> out;
  for (const RewardPtr& reward : rewards) out.push_back(reward->id);
  return out;
}

TEST(RewardsModel, ThePointsEarnTheRewardsInOrder) {
  EngineGame game("branches");
  game.patch(
      "DELETE FROM rewards;"
      "INSERT INTO rewards (id, kind, points_needed, sort) VALUES (7, 'w', 30, 3), (8, 'w', 10, 1),"
      " (9, 'w', 20, 2)");
  game.start(false);
  RewardsModel& rewards = *game.world().rewards();
  EXPECT_EQ(ids(rewards.getRewards()), (std::vector<int64_t>{8, 9, 7}));
  struct Case {
    int points;
    int64_t current;  // 0: every reward is earned
    std::vector<int64_t> earned;
  };
  // Reaching points_needed exactly is enough: 20 points earn 8 (10) and 9 (20), leaving 7 (30) as
  // current.
  const std::vector<Case> cases = {{0, 8, {}}, {15, 9, {8}}, {20, 7, {8, 9}}, {30, 0, {8, 9, 7}}};
  for (const Case& c : cases) {
    // One model serves all cases, so it has to read the points afresh at each call.
    game.settings().setSetting("vedra_points", c.points);
    RewardPtr current = rewards.getCurrentReward();
    EXPECT_EQ(current ? current->id : 0, c.current) << c.points;
    EXPECT_EQ(ids(rewards.getEarnedRewards()), c.earned) << c.points;
  }
}

}  // namespace
}  // namespace vedra
