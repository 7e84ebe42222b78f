/*
 * Keeps the single settings row in memory, answers reads from that copy and writes changes back as
 * one UPDATE of the whole row. The constructor queues a read; init takes over the arriving row,
 * notes which known columns it has, and lays values set meanwhile over it before INIT goes out.
 * setSetting changes the cache first and then hands the row to updateSettings, which builds the
 * statement through rowWrite and dispatches UPDATE once the write has ended. Writes need a loaded
 * row and a model that is still the app's current one. Device reports and game events go out
 * through a report object made on first use or through the outbox.
 */
#include "model/SettingsModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Config.h"
#include "utils/ReportOutbox.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {
namespace {

// Identifiers of the installation and the device's push token are not for the log.
bool isPrivate(const std::string& key) {
  return key == "push_id" || key == "app_id";
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// Both init and rowWrite depend on this list: a key outside it can live in the cache but is not
// written to the database.
const std::vector<std::string>& SettingsModel::columns() {
  static const std::vector<std::string> all = {"app_id",
                                               "version",
                                               "language",
                                               "sound",
                                               "music",
                                               "vedra_points",
                                               "localtime",
                                               "app_init",
                                               "tut_decision",
                                               "push_id",
                                               "bgsound",
                                               "batterysave",
                                               "node_sort",
                                               "current_bg",
                                               "bg_brightness",
                                               "push_auth",
                                               "delay_bonus",
                                               "vedra_status",
                                               "premium_currency",
                                               "premium_currency_init",
                                               "skipcosts_multiplier",
                                               "skipcosts_max",
                                               "chat_fade",
                                               "first_skip",
                                               "reward_fbshare",
                                               "reward_storelink",
                                               "fbshare_rewarded",
                                               "storelink_rewarded"};
  return all;
}

SettingsModel::SettingsModel(ModelHost& host) : MainModel(host) {
  load();
}

// Counted before the query is queued, so a value set from here until the row arrives is also noted
// in changedDuringLoad_.
void SettingsModel::load() {
  ++loadsPending_;
  app.db().query("SELECT * FROM settings",
                 lifetime.wrap([this](std::optional<DBRows> rows) { init(std::move(rows)); }));
}

void SettingsModel::reloadSettings() {
  load();
}

void SettingsModel::init(std::optional<DBRows> rows) {
  if (loadsPending_ > 0) --loadsPending_;
  // A failed read returns before the cache is touched, so after a failed reload the earlier row
  // and its column list stay in use.
  if (!rows || rows->empty() || !rows->front().is_object()) {
    std::string message =
        rows ? "the settings table holds no row" : "the settings row cannot be read";
    app.log("SettingsModel: " + message, fw::LogLevel::Error);
    dispatchEventWith(LOAD_FAILED, {{"message", message}});
    return;
  }
  _settings = std::move(rows->front());
  storedColumns_.clear();
  // Remembers the columns this database really has, in the order of columns(), because rowWrite
  // may name no others.
  for (const std::string& column : columns()) {
    if (_settings.contains(column)) storedColumns_.push_back(column);
  }
  // The read was queued before these writes and so brings old values: if "sound" was set to 0
  // during a reload, the row may still say 1, and this puts the 0 back.
  for (auto& [key, value] : changedDuringLoad_.items()) _settings[key] = value;
  // With a second read still under way the noted values are kept, since that row too may be older
  // than they are.
  if (loadsPending_ == 0) changedDuringLoad_ = DBRow::object();
  dispatchEventWith(INIT);
}

bool SettingsModel::isCurrent() const {
  return app.settingsModel() == this;
}

DBValue SettingsModel::getSetting(const std::string& key) const {
  if (isLoaded()) {
    auto it = _settings.find(key);
    if (it != _settings.end() && !it->is_null()) return *it;
  }
  app.log("getSetting(" + key + ") NOT FOUND", fw::LogLevel::Debug);
  return nullptr;
}

int64_t SettingsModel::getSettingInt(const std::string& key) const {
  double number = toNumber(getSetting(key));
  if (!std::isfinite(number)) return 0;
  // Converting a double outside the 64-bit range is undefined in C++, so numbers near that limit
  // (about 9.22e18) read as 0. Within it the fraction is cut: "3.9" gives 3.
  if (number >= 9.2e18 || number <= -9.2e18) return 0;
  return static_cast<int64_t>(number);
}

std::string SettingsModel::getSettingText(const std::string& key) const {
  DBValue value = getSetting(key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  // Other kinds are given as their JSON text, so the number 3 becomes "3".
  return value.dump();
}

void SettingsModel::setSetting(const std::string& key, DBValue value) {
  if (!isLoaded()) {
    app.log("setSetting(" + key + ") NOT FOUND", fw::LogLevel::Warning);
    return;
  }
  // A replaced model still holds its old row, and since a write stores the whole row it would
  // overwrite newer values in other columns too.
  if (!isCurrent()) {
    app.log("setSetting(" + key + ") ignored: a reload replaced this settings model",
            fw::LogLevel::Warning);
    return;
  }
  app.log("setSetting(" + key + ") = " + (isPrivate(key) ? "(not logged)" : value.dump()),
          fw::LogLevel::Debug);
  // Copied before the next line moves the value away.
  if (loadsPending_ > 0) changedDuringLoad_[key] = value;
  _settings[key] = std::move(value);
  updateSettings(_settings);
}

// Noted for a pending load just as in setSetting, so the arriving row does not undo the change; no
// statement is queued.
void SettingsModel::setCached(const std::string& key, DBValue value) {
  if (!isLoaded()) return;
  if (loadsPending_ > 0) changedDuringLoad_[key] = value;
  _settings[key] = std::move(value);
}

void SettingsModel::updateSettings(const DBRow& settings) {
  if (!isCurrent()) {
    app.log("updateSettings ignored: a reload replaced this settings model", fw::LogLevel::Warning);
    return;
  }
  std::optional<DBSql> write = rowWrite(settings);
  // With no column to write there is no query to wait for, so UPDATE is dispatched at once and
  // listeners still hear an end.
  if (!write) {
    onExecFinish();
    return;
  }
  app.db().exec(std::move(write->sql), std::move(write->params),
                lifetime.wrap([this](std::optional<int64_t>) { onExecFinish(); }));
}

std::optional<DBSql> SettingsModel::rowStatement() const {
  if (!isLoaded() || !isCurrent()) return std::nullopt;
  return rowWrite(_settings);
}

// Builds, for the columns sound and music, UPDATE settings SET "sound" = :sound, "music" = :music.
// There is no WHERE because the table holds one row.
std::optional<DBSql> SettingsModel::rowWrite(const DBRow& settings) const {
  // Only the columns the file has: an older file lacks the reward columns until it is patched,
  // and naming them would make every write fail.
  std::string sql = "UPDATE settings SET ";
  DBParams params = DBParams::object();
  for (const std::string& column : storedColumns_) {
    // params gains one entry per column, so it is empty just for the first one, which takes no
    // comma.
    if (params.size() > 0) sql += ", ";
    sql += "\"" + column + "\" = :" + column;
    auto it = settings.find(column);
    // A column missing from the record is written as NULL, not left as it was.
    params[column] = it != settings.end() ? *it : DBValue(nullptr);
  }
  if (params.empty()) return std::nullopt;
  return DBSql(std::move(sql), std::move(params));
}

void SettingsModel::onExecFinish() {
  dispatchEventWith(UPDATE);
}

void SettingsModel::checkLanguage(const std::string& os, const std::string& deviceLanguage) {
  // "de" and "en" read as NaN, which is not 0: a language was chosen.
  if (toNumber(getSetting("language")) != 0) return;
  // The search ignores case and position, so "de-AT" and "DE" both give German.
  const bool german = os == "android" || lower(deviceLanguage).find("de") != std::string::npos;
  setSetting("language", german ? "de" : "en");
}

double SettingsModel::getDelayBonus() const {
  // Text that is no number reads as NaN, which does not equal 1 and so leaves the factor at 1.
  // With the bonus a wait of 60 seconds becomes 54.
  return toNumber(getSetting("delay_bonus")) == 1 ? 0.9 : 1.0;
}

double SettingsModel::toNumber(const DBValue& value) {
  if (value.is_null()) return 0;
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::numeric_limits<double>::quiet_NaN();
  const std::string& text = value.get_ref<const std::string&>();
  size_t begin = text.find_first_not_of(" \t\r\n");
  // Text of blanks alone counts as 0, like null, so checkLanguage treats it as no choice made.
  if (begin == std::string::npos) return 0;
  size_t end = text.find_last_not_of(" \t\r\n") + 1;
  std::string trimmed = text.substr(begin, end - begin);
  char* stop = nullptr;
  double number = std::strtod(trimmed.c_str(), &stop);
  // strtod also takes "inf", "nan" and hex; settings never hold those as numbers.
  bool plain = trimmed.find_first_not_of("0123456789+-.eE") == std::string::npos;
  // The whole trimmed text must be the number: " 3.5 " gives 3.5, while "3.5x" fails the character
  // test and "1-2" leaves strtod stopped at the minus.
  if (!plain || stop != trimmed.c_str() + trimmed.size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return number;
}

// The report keeps a reference to this model as its host, so the model owns it and callers must
// not hold the result beyond the model's life.
DeviceReport& SettingsModel::deviceReport() {
  if (!report_)
    report_ =
        std::make_unique<DeviceReport>(app.loop(), *this, app.network(), Config::getInstance());
  return *report_;
}

void SettingsModel::deviceSaveStart() {
  deviceReport().deviceSaveStart();
  // What an earlier run could not send goes out too.
  if (ReportOutbox* outbox = app.reportOutbox()) outbox->send();
}

void SettingsModel::savePushId(const std::string& id) {
  deviceReport().savePushId(id);
}

void SettingsModel::saveEvent(const nlohmann::json& payload) {
  // Stored first: an event is the record of what a player did, and must reach the server.
  if (ReportOutbox* outbox = app.reportOutbox()) {
    // Handed to the outbox when the app has one; the direct report below is the way without it.
    outbox->add(DeviceReport::URL_EVENT_SAVE, payload);
  } else {
    deviceReport().saveEvent(payload);
  }
}

}  // namespace vedra
