#pragma once
// The one row of `settings` in memory, and the only way the game reads and writes it. Reads come
// from the cache (a value set is read back at once); every write stores the whole cached row.
// UI thread only.
#include <optional>
#include <string>
#include <vector>

#include <memory>

#include "model/DeviceReport.h"
#include "model/MainModel.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class SettingsModel : public MainModel, public DeviceReport::Host {
 public:
  static constexpr const char* URL_DEVICEINFO_SAVE = "devices/saveInfo";
  static constexpr const char* URL_EVENT_SAVE = "devices/saveEvent";
  // Dispatched instead of INIT when the row cannot be read (no row, no table, a failed query),
  // with {"message": ...}: start-up cannot go on, and App shows why.
  static constexpr const char* LOAD_FAILED = "modelLoadFailed";
  // The columns a write sets, in table order; `id` is never written.
  static const std::vector<std::string>& columns();

  // Queues the read of the row; INIT follows when it has arrived.
  explicit SettingsModel(ModelHost& host);

  // Makes the first row the cache (keeping what was set while the read was on its way).
  void init(std::optional<DBRows> rows);
  // Reads the row again (after patching); INIT is dispatched again.
  void reloadSettings();

  // The cached value, or null (logged) when the row is not loaded, the key is not a column or
  // the column holds NULL.
  DBValue getSetting(const std::string& key) const override;
  // Conversions the callers need: a missing value or a text that is not a number reads as 0;
  // a number reads as its text.
  int64_t getSettingInt(const std::string& key) const;
  std::string getSettingText(const std::string& key) const;

  // Sets the cached value and writes the whole row. Ignored (logged) before the row is loaded
  // and on a model that a reload replaced, so a stale model never writes its old row.
  void setSetting(const std::string& key, DBValue value) override;
  // One UPDATE of every column from the record, values bound with their types (null as NULL).
  void updateSettings(const DBRow& settings);
  // The write of the whole cached row as one statement, for a save that must land together
  // with others; nullopt when this model may not write (not loaded, or replaced by a reload).
  std::optional<DBSql> rowStatement() const;
  // Runs after every row write, whether it succeeded or not.
  void onExecFinish();

  // Chooses the language once: "de" on Android or for a device language containing "de",
  // otherwise "en". A language already chosen is kept.
  void checkLanguage(const std::string& os, const std::string& deviceLanguage);
  // The factor for busy waits: 0.9 once the player shared or rated the app, else 1.
  double getDelayBonus() const;

  // The cached row; null until the first load.
  const DBRow& settings() const { return _settings; }
  bool isLoaded() const { return _settings.is_object(); }
  // Changes the cache only; the patcher keeps the version it has just stored this way.
  void setCached(const std::string& key, DBValue value);

  // A value as a number the way the settings have always been read: null, false and blank text
  // are 0, true is 1, numeric text is its number, any other text is NaN.
  static double toNumber(const DBValue& value);

  // The device report and the single game events (made on first use; they die with the model,
  // so a pending retry of a model that a reload replaced never runs).
  void deviceSaveStart();
  void savePushId(const std::string& id);
  void saveEvent(const nlohmann::json& payload);
  DeviceReport& deviceReport();
  // DeviceReport::Host: what the report tells the app.
  void setLatestAppStart(int64_t epochMs) override { app.setLatestAppStart(epochMs); }
  void setFirstStart(bool firstStart) override { app.setFirstStart(firstStart); }
  void checkCurrencyShow() override { app.checkCurrencyShow(); }

 private:
  void load();
  bool isCurrent() const;
  std::optional<DBSql> rowWrite(const DBRow& settings) const;

  DBRow _settings = nullptr;
  // Values set while a read of the row is on its way; laid over the row when it arrives, since
  // their writes are queued behind the read.
  DBRow changedDuringLoad_ = DBRow::object();
  int loadsPending_ = 0;
  std::vector<std::string> storedColumns_;  // columns() that the file's table has
  std::unique_ptr<DeviceReport> report_;
};

}  // namespace vedra
