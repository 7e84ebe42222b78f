/*
 * Keeps the achievements table in memory and pays an achievement's points the first time it is
 * unlocked. The constructor starts the query, init fills the list when the rows arrive, and
 * unlockAchievement works on that list, so an id asked for before then counts as unknown. The flag
 * in memory, not the table, decides whether points are paid.
 */
#include "model/AchievementsModel.h"

#include "model/SettingsModel.h"
#include "model/Values.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {

AchievementsModel::AchievementsModel(ModelHost& host) : MainModel(host) {
  app.db().query("SELECT * FROM achievements ORDER BY chapter_id ASC, id ASC",
                 lifetime.wrap([this](std::optional<DBRows> rows) { init(std::move(rows)); }));
}

// INIT goes out even when the rows cannot be read, with the list empty, so a listener waiting for
// this model is not left hanging.
void AchievementsModel::init(std::optional<DBRows> rows) {
  achievements_.clear();
  if (!rows) {
    app.log("AchievementsModel: the achievements cannot be read", fw::LogLevel::Error);
  } else {
    for (const DBRow& row : *rows) {
      auto achievement = std::make_shared<Achievement>();
      achievement->id = Values::toInteger(Values::member(row, "id"));
      achievement->title_id = Values::toText(Values::member(row, "title_id"));
      achievement->vedra_points = Values::toInteger(Values::member(row, "vedra_points"));
      achievement->chapter_id = Values::toInteger(Values::member(row, "chapter_id"));
      achievement->unlocked = Values::toInteger(Values::member(row, "unlocked"));
      achievements_.push_back(std::move(achievement));
    }
  }
  dispatchEventWith(INIT);
}

void AchievementsModel::unlockAchievement(int64_t id) {
  for (const AchievementPtr& achievement : achievements_) {
    if (achievement->id != id) continue;
    if (achievement->unlocked == 1) {
      app.log(fw::str("AchievementsModel: achievement ", id, " is unlocked already; it pays once"));
      return;
    }
    // Set before the event goes out, so a listener that unlocks the same id again meets the check
    // above. With a balance of 30 and an achievement worth 10, the first call stores 40 and a
    // second leaves it at 40.
    achievement->unlocked = 1;
    app.db().exec("UPDATE achievements SET unlocked = 1 WHERE id = ?", DBParams::array({id}));
    if (SettingsModel* settings = app.settingsModel()) {
      settings->setSetting("vedra_points",
                           settings->getSettingInt("vedra_points") + achievement->vedra_points);
    }
    app.appEvents().dispatchEventWith(ACHIEVEMENT_UNLOCKED,
                                      {{"id", achievement->id},
                                       {"title_id", achievement->title_id},
                                       {"vedra_points", achievement->vedra_points},
                                       {"chapter_id", achievement->chapter_id},
                                       {"unlocked", achievement->unlocked}});
    return;
  }
  app.log(fw::str("AchievementsModel: achievement ", id, " does not exist"), fw::LogLevel::Warning);
}

// The vector is new but its pointers are shared with the model: a change through one of them
// changes the model's own achievement.
std::vector<AchievementPtr> AchievementsModel::getUnlockedAchievements() const {
  std::vector<AchievementPtr> unlocked;
  for (const AchievementPtr& achievement : achievements_) {
    if (achievement->unlocked == 1) unlocked.push_back(achievement);
  }
  return unlocked;
}

}  // namespace vedra
