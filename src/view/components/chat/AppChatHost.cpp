/*
 * Answers the chat's requests by passing each one to App, so the chat views depend on ChatHost
 * alone. The adapter holds just a reference to App and no state of its own, so App must outlive
 * it. Start screen and story overlays go through App's GameViews, which may be null, and those two
 * methods handle that case differently.
 */
#include "view/components/chat/AppChatHost.h"

#include "App.h"
#include "model/SettingsModel.h"
#include "view/GameViews.h"
#include "view/components/header/Header.h"

namespace vedra {

// The conversion to the base needs App's full definition, which the header only forward-declares.
ViewHost& AppChatHost::viewHost(App& app) {
  return app;
}

std::string AppChatHost::transl(const std::string& key) {
  return app_.transl(key);
}
AssetManager& AppChatHost::assets() {
  return app_.assets();
}
fw::EventLoop& AppChatHost::loop() {
  return app_.loop();
}
fw::Juggler& AppChatHost::juggler() {
  return app_.juggler();
}
// Looking the name up in ViewHost picks its const member, whatever App declares under the same
// name.
double AppChatHost::stageScaleX() const {
  return static_cast<const ViewHost&>(app_).stageScaleX();
}
double AppChatHost::stageScaleY() const {
  return static_cast<const ViewHost&>(app_).stageScaleY();
}
void AppChatHost::log(std::string_view line, fw::LogLevel level) {
  app_.log(line, level);
}

NodesModel* AppChatHost::nodesModel() {
  return app_.nodesModel();
}
VariablesModel* AppChatHost::variablesModel() {
  return app_.variablesModel();
}
SettingsModel* AppChatHost::settingsModel() {
  return app_.settingsModel();
}
ChatController* AppChatHost::chatController() {
  return app_.chatController();
}
ChatTypePtr AppChatHost::activeChatType() {
  return app_.activeChatType();
}
IHeader* AppChatHost::header() {
  return app_.header();
}
IPopup* AppChatHost::popup() {
  return app_.popup();
}
BusyCountdown* AppChatHost::busyCountdown() {
  return app_.busyCountdown();
}
bool AppChatHost::isSoundActive() const {
  return app_.isSoundActive();
}
// Worked out from the constant, so it holds even when header() is null.
double AppChatHost::headerHeight() const {
  return Header::HEIGHT * stageScaleY();
}

// Without views the result is null and started is dropped uncalled.
std::shared_ptr<fw::DisplayObject> AppChatHost::showStartScreen(std::function<void()> started) {
  if (GameViews* views = app_.views()) return views->makeStartScreen(std::move(started));
  return nullptr;
}

// A null node counts like missing views. The callback is then posted, not called here, so it runs
// after the caller has returned.
void AppChatHost::showStoryOverlay(const NodePtr& node, std::function<void()> closed) {
  if (GameViews* views = app_.views(); views && node) {
    views->showStoryOverlay(node, std::move(closed));
  } else if (closed) {
    app_.loop().post(std::move(closed));  // nothing to show it on: the story goes on
  }
}

void AppChatHost::rateApp() {
  app_.gotoStore();
}
void AppChatHost::shareApp() {
  app_.openShare();
}
IPlayObserver* AppChatHost::playObserver() {
  return app_.playObserver();
}

bool AppChatHost::reducedMotion() const {
  return app_.reducedMotion();
}
double AppChatHost::textScale() const {
  return app_.textScale();
}

fw::EventDispatcher* AppChatHost::appEvents() {
  return &app_.appEvents();
}

void AppChatHost::fetchUpdateFile() {
  app_.fetchUpdateFile();
}

void AppChatHost::chatShown() {
  app_.chatShown();
}

// Sound loading is the one condition this adapter waits on.
void AppChatHost::whenStoryCanGoOn(std::function<void()> go) {
  app_.whenSoundsLoaded(std::move(go));
}

}  // namespace vedra
