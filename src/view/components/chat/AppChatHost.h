#pragma once
// The chat's host made from App for as long as App does not implement ChatHost itself: every
// member is App's own; the start screen and the story overlays are App's views.
#include <functional>

#include "view/ChatHost.h"

namespace vedra {

class App;

class AppChatHost : public ChatHost {
 public:
  explicit AppChatHost(App& app) : app_(app) {}
  // App as the host of every view.
  static ViewHost& viewHost(App& app);

  // ViewHost
  std::string transl(const std::string& key) override;
  AssetManager& assets() override;
  fw::EventLoop& loop() override;
  fw::Juggler& juggler() override;
  double stageScaleX() const override;
  double stageScaleY() const override;
  void log(std::string_view line, fw::LogLevel level = fw::LogLevel::Info) override;

  // ChatHost
  NodesModel* nodesModel() override;
  VariablesModel* variablesModel() override;
  SettingsModel* settingsModel() override;
  ChatController* chatController() override;
  ChatTypePtr activeChatType() override;
  IHeader* header() override;
  IPopup* popup() override;
  BusyCountdown* busyCountdown() override;
  bool isSoundActive() const override;
  double headerHeight() const override;
  std::shared_ptr<fw::DisplayObject> showStartScreen(std::function<void()> started) override;
  void showStoryOverlay(const NodePtr& node, std::function<void()> closed) override;
  void rateApp() override;
  void shareApp() override;
  void fetchUpdateFile() override;
  void chatShown() override;
  void whenStoryCanGoOn(std::function<void()> go) override;
  fw::EventDispatcher* appEvents() override;
  bool reducedMotion() const override;
  IPlayObserver* playObserver() override;
  double textScale() const override;

 private:
  App& app_;
};

}  // namespace vedra
