#pragma once
// The device report and the single game events. The report goes out shortly after every start,
// when the push token changes and every five minutes while it fails; its answer carries the
// game values the server controls (skip prices, rewards, the start balance, granted once).
// Events are sent and forgotten. The settings model owns one and forwards its deviceSaveStart,
// savePushId and saveEvent here. UI thread only.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "utils/connection/external/Network.h"

namespace vedra {

class Config;

class DeviceReport {
 public:
  static constexpr const char* URL_DEVICEINFO_SAVE = "devices/saveInfo";
  static constexpr const char* URL_EVENT_SAVE = "devices/saveEvent";
  static constexpr int64_t RETRY_DELAY = 300000;  // ms after a failed report

  // The settings row and the two fields of the application the report sets. SettingsModel
  // provides it (the two accessors have its signatures).
  class Host {
   public:
    virtual ~Host() = default;
    virtual nlohmann::json getSetting(const std::string& key) const = 0;
    virtual void setSetting(const std::string& key, nlohmann::json value) = 0;
    virtual void setLatestAppStart(int64_t epochMs) = 0;  // App's latestAppStart
    virtual void setFirstStart(bool firstStart) = 0;      // App's firstStart
    // Lets the header show the Skipcoins balance (nothing when there is no header).
    virtual void checkCurrencyShow() = 0;
  };

  // con may be null (no server front): reports and events are then skipped, logged.
  DeviceReport(fw::EventLoop& loop, Host& host, Network* con, const Config& conf);
  // A pending retry and answers still on their way are dropped with the owner: a model that a
  // reload discarded holds a stale row and must never act again.
  ~DeviceReport();
  DeviceReport(const DeviceReport&) = delete;
  DeviceReport& operator=(const DeviceReport&) = delete;

  void deviceSaveStart();
  void savePushId(const std::string& id);
  void saveEvent(const nlohmann::json& payload);
  // A request without loader and error popups; an empty url means the device report's path.
  void startUpdate(Network::Callback callback, std::optional<nlohmann::json> data = std::nullopt,
                   const std::string& url = "", bool showLoader = false, bool showError = false);
  void deviceSaveFinish(const nlohmann::json& answer);

  bool retryPending() const { return retry_ != 0 && loop_.isPending(retry_); }

  // The first 10 hex characters of the MD5 of the digits of nowMs followed by those of random,
  // read as hexadecimal (a "0" put in front of an odd count).
  static std::string makeInstallationId(int64_t nowMs, int64_t random);
  // A stored id that is none, empty, one character long or the text "null" is replaced.
  static bool needsNewId(const nlohmann::json& appId);
  // A value of the answer as a whole number: integers, integral reals and numeric text.
  static std::optional<int64_t> wholeNumber(const nlohmann::json& value);

 private:
  std::string installationId();
  void applyGameValues(const nlohmann::json& answer);
  void scheduleRetry();

  fw::EventLoop& loop_;
  Host& host_;
  Network* con_;
  const Config& conf_;
  fw::EventLoop::TimerId retry_ = 0;  // the pending five-minute retry; 0 for none
  fw::Lifetime lifetime_;             // guards the retry timer and the report's answer
};

}  // namespace vedra
