// A chat host with the assets, the loop and the stage's juggler and no story at all: enough for a
// benchmark of one view on a headless stage.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/controls/StageJuggler.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"
#include "utils/AssetManager.h"
#include "view/ChatHost.h"

namespace vedra::bench {

// Answers a view's calls on its host from three borrowed objects and an event dispatcher of its
// own. The models, controller, header and popup are all null, so only a view that copes without
// them can be measured here.
class ViewsOnlyHost : public vedra::ChatHost {
 public:
  ViewsOnlyHost(fw::EventLoop& loop, fw::Stage& stage, vedra::AssetManager& assets)
      : loop_(loop), stage_(stage), assets_(assets) {}
  // The key comes back as the text itself, so no translations need loading and a benchmark can
  // pass a whole sentence as the key.
  std::string transl(const std::string& key) override { return key; }
  vedra::AssetManager& assets() override { return assets_; }
  fw::EventLoop& loop() override { return loop_; }
  fw::Juggler& juggler() override { return fw::StageJuggler::of(stage_); }
  void log(std::string_view line, fw::LogLevel level) override { fw::Log::write(level, line); }
  vedra::NodesModel* nodesModel() override { return nullptr; }
  vedra::VariablesModel* variablesModel() override { return nullptr; }
  vedra::SettingsModel* settingsModel() override { return nullptr; }
  vedra::ChatController* chatController() override { return nullptr; }
  vedra::ChatTypePtr activeChatType() override { return nullptr; }
  vedra::IHeader* header() override { return nullptr; }
  vedra::IPopup* popup() override { return nullptr; }
  vedra::BusyCountdown* busyCountdown() override { return nullptr; }
  bool isSoundActive() const override { return false; }
  double headerHeight() const override { return 107; }
  // The callback is dropped uncalled, here and in showStoryOverlay, so nothing that waits for it
  // goes on.
  std::shared_ptr<fw::DisplayObject> showStartScreen(std::function<void()>) override {
    return nullptr;
  }
  void showStoryOverlay(const vedra::NodePtr&, std::function<void()>) override {}
  void rateApp() override {}
  void shareApp() override {}
  fw::EventDispatcher* appEvents() override { return &events; }

  // appEvents() hands out a pointer to this member, which is valid only while the host lives.
  fw::EventDispatcher events;

 private:
  // Held by reference, not owned: loop, stage and assets must outlive the host, so declare it
  // after them.
  fw::EventLoop& loop_;
  fw::Stage& stage_;
  vedra::AssetManager& assets_;
};

}  // namespace vedra::bench
