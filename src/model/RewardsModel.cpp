/*
 * Loads the reward rows once in ascending order of points needed and answers from that list which
 * are earned and which comes next. The player's points are read from the settings at each call, so
 * the list needs no update when they change.
 */
#include "model/RewardsModel.h"

#include "model/SettingsModel.h"
#include "model/Values.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {

RewardsModel::RewardsModel(ModelHost& host) : MainModel(host) {
  app.db().query("SELECT * FROM rewards ORDER BY points_needed ASC",
                 lifetime.wrap([this](std::optional<DBRows> rows) { init(std::move(rows)); }));
}

void RewardsModel::init(std::optional<DBRows> rows) {
  // A repeated init replaces the list, and a failed read leaves it empty; INIT follows either way.
  rewards_.clear();
  if (!rows) {
    app.log("RewardsModel: the rewards cannot be read", fw::LogLevel::Error);
  } else {
    for (const DBRow& row : *rows) {
      auto reward = std::make_shared<Reward>();
      reward->id = Values::toInteger(Values::member(row, "id"));
      reward->kind = Values::toText(Values::member(row, "kind"));
      reward->points_needed = Values::toInteger(Values::member(row, "points_needed"));
      reward->file_name = Values::toText(Values::member(row, "file_name"));
      reward->file_ext = Values::toText(Values::member(row, "file_ext"));
      reward->sort = Values::toInteger(Values::member(row, "sort"));
      reward->title_id = Values::toText(Values::member(row, "title_id"));
      reward->desc_id = Values::toText(Values::member(row, "desc_id"));
      rewards_.push_back(std::move(reward));
    }
  }
  dispatchEventWith(INIT);
}

int64_t RewardsModel::points() const {
  SettingsModel* settings = app.settingsModel();
  return settings ? settings->getSettingInt("vedra_points") : 0;
}

RewardPtr RewardsModel::getCurrentReward() const {
  const int64_t have = points();
  for (const RewardPtr& reward : rewards_) {
    // Relies on the query's ascending order. With rewards at 10, 20 and 50 and 20 points, the one
    // at 50 is returned, since 20 is not more than 20; getEarnedRewards gives the other two.
    if (reward->points_needed > have) return reward;
  }
  return nullptr;
}

std::vector<RewardPtr> RewardsModel::getEarnedRewards() const {
  const int64_t have = points();
  std::vector<RewardPtr> earned;
  for (const RewardPtr& reward : rewards_) {
    if (reward->points_needed <= have) earned.push_back(reward);
  }
  return earned;
}

}  // namespace vedra
