#include "view/components/chat/AppChatHost.h"

#include "control/Autoplay.h"

#include "App.h"
#include "model/SettingsModel.h"
#include "view/components/header/Header.h"

namespace vedra {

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
double AppChatHost::headerHeight() const {
  return Header::HEIGHT * stageScaleY();
}

void AppChatHost::showStartScreen(std::function<void()> started) {
  if (SettingsModel* settings = app_.settingsModel()) settings->setSetting("app_init", 1);
  if (started) app_.loop().post(std::move(started));
}

void AppChatHost::showStoryOverlay(const NodePtr& node, std::function<void()> closed) {
  app_.log(fw::str("Chat: the overlay of ", node ? node->type : std::string("?"), " node ",
                   node ? node->id : -1, " is passed; the story goes on"));
  if (Autoplay* autoplay = Autoplay::active()) autoplay->overlayOpened(node, nullptr);
  if (closed) app_.loop().post(std::move(closed));
}

void AppChatHost::rateApp() {
  app_.gotoStore();
}
void AppChatHost::shareApp() {
  app_.openShare();
}
fw::EventDispatcher* AppChatHost::appEvents() {
  return &app_.appEvents();
}

}  // namespace vedra
