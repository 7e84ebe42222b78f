#pragma once
// What a model needs from the application: the loop its callbacks run on, the database queue,
// the request front, the current settings model, the app-wide event target and the log. App
// implements it; tests implement it with the real loop and database and no App.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Log.h"

namespace vedra {

class DBConnection;
class Network;
class ReportOutbox;
class SettingsModel;

class ModelHost {
 public:
  virtual ~ModelHost() = default;

  virtual fw::EventLoop& loop() = 0;
  virtual DBConnection& db() = 0;
  // The server front; null where none exists (tests, before it is made).
  virtual Network* network() = 0;
  // Where events wait until the server has them; null: they are sent once and forgotten.
  virtual ReportOutbox* reportOutbox() { return nullptr; }
  // The settings model of the running game; null between the games of a reload. A model that
  // is not the current one is stale and must not write.
  virtual SettingsModel* settingsModel() = 0;
  // Where app events ("achievementUnlocked", "paymentWasFinished", ...) are dispatched.
  virtual fw::EventDispatcher& appEvents() = 0;
  // Replaces "%name%" of every input variable by its value (the variables model does this).
  virtual std::string insertInputVariables(const std::string& text) = 0;

  // What the device report tells the app: when it was made, that a first start has passed, and
  // that the header may show the Skipcoins balance now.
  virtual void setLatestAppStart(int64_t /*epochMs*/) {}
  virtual void setFirstStart(bool /*firstStart*/) {}
  virtual void checkCurrencyShow() {}

  // The app's one diagnostic sink; it keeps nothing.
  virtual void log(std::string_view line, fw::LogLevel level = fw::LogLevel::Info) {
    fw::Log::write(level, line);
  }
};

}  // namespace vedra
