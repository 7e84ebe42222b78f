#pragma once
// The rewards the player's points (setting `vedra_points`) earn, by the points they need. UI
// thread only.
#include <optional>
#include <vector>

#include "model/MainModel.h"
#include "model/Reward.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class RewardsModel : public MainModel {
 public:
  explicit RewardsModel(ModelHost& host);

  void init(std::optional<DBRows> rows);

  // The next reward to earn: the first needing more points than the player has; null when
  // every reward is earned.
  RewardPtr getCurrentReward() const;
  std::vector<RewardPtr> getEarnedRewards() const;
  const std::vector<RewardPtr>& getRewards() const { return rewards_; }

 private:
  int64_t points() const;
  std::vector<RewardPtr> rewards_;
};

}  // namespace vedra
