#pragma once
// A game as far as the device report needs it: a real encrypted settings file behind the real
// DBConnection and SettingsModel, the real request front, and a double of the application that
// records popups, loader calls and the two App fields the report sets. The loop runs on a
// ManualClock, so the five-minute retry is a call to advance(); database and HTTP completions
// arrive through runUntil.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"
#include "model/DeviceReport.h"
#include "model/ModelHost.h"
#include "model/SettingsModel.h"
#include "tests/utils/connection/external/NetworkFixtures.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/connection/external/Network.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra::reporttest {

class TestApp : public ModelHost, public NetworkHost {
 public:
  std::vector<std::string> popups;
  int loaderCalls = 0;

  explicit TestApp(fw::HttpClient::Options (*options)(const Config&) = nettest::quickOptions)
      : options_(options) {
    testdb::makeDatabase(dir_.file("TorviaDB.db"));
    DBConnection::Options db;
    db.workingFile = dir_.file("TorviaDB.db");
    db.key = testdb::KEY;
    db_ = std::make_unique<DBConnection>(loop_, db);
    network_ = std::make_unique<Network>(loop_, *this, Config::getInstance(),
                                         options_(Config::getInstance()));
    newSettings();
  }
  ~TestApp() override {
    settings_.reset();
    network_.reset();
    db_.reset();
  }

  // A new settings model (a reload), loaded from the file.
  SettingsModel& newSettings() {
    settings_ = std::make_unique<SettingsModel>(*this);
    loop_.runUntil([&] { return settings_->isLoaded(); });
    return *settings_;
  }
  void dropSettings() { settings_.reset(); }
  SettingsModel& settings() { return *settings_; }
  fw::ManualClock& clock() { return *clock_; }
  Network& net() { return *network_; }

  // Runs until nothing is in flight and the database queue is idle.
  bool settle(int timeoutMs = 15000) {
    return loop_.runUntil(
        [&] { return network_->activeRequests().empty() && !db_->busy() && db_->waiting() == 0; },
        timeoutMs);
  }
  // The settings row as stored in the file.
  DBRow storedSettings() {
    std::optional<std::optional<DBRows>> rows;
    db_->query("SELECT * FROM settings", [&](std::optional<DBRows> r) { rows = std::move(r); });
    loop_.runUntil([&] { return rows.has_value(); });
    return *rows && !(*rows)->empty() ? (*rows)->front() : DBRow();
  }

  // ModelHost
  fw::EventLoop& loop() override { return loop_; }
  DBConnection& db() override { return *db_; }
  Network* network() override { return network_.get(); }
  SettingsModel* settingsModel() override { return settings_.get(); }
  fw::EventDispatcher& appEvents() override { return events_; }
  std::string insertInputVariables(const std::string& text) override { return text; }

  // NetworkHost
  void showPopup(const std::string& text, const std::string&) override { popups.push_back(text); }
  std::string transl(const std::string& key) override { return key; }
  void startLoading() override { ++loaderCalls; }
  void stopLoading() override { ++loaderCalls; }
  nlohmann::json getSetting(const std::string& key) override {
    return settings_ ? settings_->getSetting(key) : nlohmann::json();
  }

 private:
  fw::HttpClient::Options (*options_)(const Config&);
  testdb::TempDir dir_;
  std::shared_ptr<fw::ManualClock> clock_ = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop_{clock_};
  fw::EventDispatcher events_;
  std::unique_ptr<DBConnection> db_;
  std::unique_ptr<Network> network_;
  std::unique_ptr<SettingsModel> settings_;
};

// The report's view of the settings model and of the App fields it sets.
class SettingsBridge : public DeviceReport::Host {
 public:
  explicit SettingsBridge(SettingsModel& settings) : settings_(settings) {}
  std::optional<int64_t> latestAppStart;
  bool firstStart = false;
  int currencyChecks = 0;

  nlohmann::json getSetting(const std::string& key) const override {
    return settings_.getSetting(key);
  }
  void setSetting(const std::string& key, nlohmann::json value) override {
    settings_.setSetting(key, std::move(value));
  }
  void setLatestAppStart(int64_t epochMs) override { latestAppStart = epochMs; }
  void setFirstStart(bool value) override { firstStart = value; }
  void checkCurrencyShow() override { ++currencyChecks; }

 private:
  SettingsModel& settings_;
};

}  // namespace vedra::reporttest
