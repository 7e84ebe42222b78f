/*
 * Keeps named whole numbers in a map backed by a database table. The constructor asks for the
 * table before reading it, so a first start finds an empty one. Lookups use the map alone, and a
 * change goes to the map before any event, so listeners already read the new value.
 */
#include "model/PlayerOptionsModel.h"

#include "framework/core/Log.h"
#include "model/Values.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {

PlayerOptionsModel::PlayerOptionsModel(ModelHost& host) : MainModel(host) {
  app.db().exec(CREATE_TABLE);
  app.db().query("SELECT name, value FROM player_options",
                 lifetime.wrap([this](std::optional<DBRows> rows) {
                   if (rows) {
                     for (const DBRow& row : *rows) {
                       values_[Values::toText(Values::member(row, "name"))] =
                           Values::toInteger(Values::member(row, "value"));
                     }
                   } else {
                     app.log("PlayerOptionsModel: the options cannot be read; defaults apply",
                             fw::LogLevel::Warning);
                   }
                   loaded_ = true;
                   dispatchEventWith(INIT);
                 }));
}

int64_t PlayerOptionsModel::defaultOf(const std::string& name) {
  if (name == TEXT_SIZE) return 100;
  if (name == QUIET_HOURS) return 1;
  return 0;
}

int64_t PlayerOptionsModel::get(const std::string& name) const {
  auto it = values_.find(name);
  // A stored 0 counts as found: quiet hours switched off stay 0 and do not fall back to their
  // default of 1.
  return it == values_.end() ? defaultOf(name) : it->second;
}

double PlayerOptionsModel::textScale() const {
  const int64_t size = get(TEXT_SIZE);
  // 125 gives 1.25, while 110 gives 1.0.
  return size == 125 || size == 150 ? static_cast<double>(size) / 100 : 1.0;
}

void PlayerOptionsModel::set(const std::string& name, int64_t value) {
  // Compared before the map changes; storing 100 where nothing is stored is no resize, as 100 is
  // the default.
  const bool resized = name == TEXT_SIZE && get(TEXT_SIZE) != value;
  values_[name] = value;
  app.db().exec("INSERT OR REPLACE INTO player_options (name, value) VALUES (?, ?)",
                DBParams::array({name, value}));
  dispatchEventWith(UPDATE);
  if (resized) app.appEvents().dispatchEventWith(TEXT_SIZE_CHANGED);
}

}  // namespace vedra
