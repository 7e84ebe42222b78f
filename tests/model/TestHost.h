#pragma once
// The application as models see it, without App: the real loop and database of a Connection,
// an event target, and input variables from a map.
#include <map>
#include <memory>
#include <string>

#include "framework/core/EventDispatcher.h"
#include "model/ModelHost.h"
#include "model/SettingsModel.h"
#include "tests/utils/connection/local/TestDatabase.h"

namespace vedra::testdb {

class TestHost : public ModelHost {
 public:
  explicit TestHost(Connection& connection) : c(connection) {}

  fw::EventLoop& loop() override { return c.loop; }
  DBConnection& db() override { return *c.db; }
  Network* network() override { return nullptr; }
  SettingsModel* settingsModel() override { return settings.get(); }
  fw::EventDispatcher& appEvents() override { return events; }
  std::string insertInputVariables(const std::string& text) override {
    std::string out = text;
    for (const auto& [name, value] : inputs) {
      const std::string slot = "%" + name + "%";
      for (size_t at = out.find(slot); at != std::string::npos; at = out.find(slot, at + 1)) {
        out.replace(at, slot.size(), value);
      }
    }
    return out;
  }

  // Makes the settings model of a new game current and waits for its row.
  SettingsModel& loadSettings() {
    settings = std::make_shared<SettingsModel>(*this);
    bool ready = false;
    settings->addEventListener(MainModel::INIT, [&](fw::Event&) { ready = true; });
    c.loop.runUntil([&] { return ready; });
    settings->removeEventListeners(MainModel::INIT);
    return *settings;
  }

  Connection& c;
  fw::EventDispatcher events;
  std::shared_ptr<SettingsModel> settings;
  std::map<std::string, std::string> inputs;
};

}  // namespace vedra::testdb
