/*
 * Connects the device's push service to the game's settings. The constructor starts the service,
 * installs the handlers and fills an empty `push_id`; after that the handlers drive the state and
 * the stored token. A checkAuth that finds permission granted registers the device, and success
 * returns through onRegistered. A change of authorization runs checkAuth again. The settings model
 * is fetched at each use, because it can be null between games.
 */
#include "services/PushService.h"

#include <exception>

#include "framework/core/Log.h"
#include "model/SettingsModel.h"

namespace vedra {

PushService::PushService(ModelHost& app, fw::PushNotificationService& service, std::string senderId,
                         std::function<void()> localCheckAuth)
    : app_(app), service_(service), localCheckAuth_(std::move(localCheckAuth)) {
  try {
    setUp(senderId);
  } catch (const std::exception& e) {
    // A throw can come after the state became SetUp, for example while the first token is stored,
    // so it is set back here.
    state_ = State::Inactive;
    app_.log(fw::str("PushService: push stays off: ", e.what()), fw::LogLevel::Warning);
  }
}

void PushService::setUp(const std::string& senderId) {
  if (!service_.initialise()) {
    app_.log("PushService: the push service did not start; push stays off", fw::LogLevel::Warning);
    return;
  }
  if (!service_.isSupported()) return;
  fw::PushNotificationService::Handlers handlers;
  // The handlers capture this; lifetime_ is the last member declared, so it is destroyed before
  // the members they use.
  handlers.registrationSucceeded =
      lifetime_.wrap([this](const std::string& token) { onRegistered(token); });
  handlers.registrationChanged =
      lifetime_.wrap([this](const std::string& token) { savePushId(token); });
  handlers.unregistered = lifetime_.wrap([this] { onUnregistered(); });
  handlers.authorizationChanged = lifetime_.wrap([this](fw::NotificationAuth) { checkAuth(); });
  handlers.registrationFailed = lifetime_.wrap([this](const std::string& message) {
    app_.log("PushService: registration failed: " + message, fw::LogLevel::Warning);
  });
  handlers.registrationError = lifetime_.wrap([this](const std::string& message) {
    app_.log("PushService: registration error: " + message, fw::LogLevel::Warning);
  });
  // The contact never speaks through push: what arrives is only noted.
  handlers.received = lifetime_.wrap(
      [this](const std::string& payload) { app_.log("PushService: received " + payload); });
  handlers.selected = lifetime_.wrap(
      [this](const std::string& payload) { app_.log("PushService: selected " + payload); });
  handlers.action = lifetime_.wrap([this](const std::string& action, const std::string& payload) {
    app_.log("PushService: action " + action + " " + payload);
  });
  handlers.groupSelected = lifetime_.wrap([this] { app_.log("PushService: group selected"); });
  // Handlers go in before setUp, so an event raised during set-up already finds them.
  service_.setHandlers(std::move(handlers));
  service_.setUp({SERVICE_NAME, senderId, /*sandbox=*/false, CHANNEL_ID, CHANNEL_NAME});
  state_ = State::SetUp;

  SettingsModel* settings = app_.settingsModel();
  // Only an empty `push_id` is filled here; a stored one is replaced when a handler delivers a
  // token.
  if (settings && settings->getSettingText("push_id").empty()) {
    // A device that has no token yet has nothing to tell the server.
    const std::string token = service_.token();
    if (!token.empty()) savePushId(token);
  }
}

bool PushService::isSupported() const {
  return state_ != State::Inactive && service_.isSupported();
}

fw::NotificationAuth PushService::authStatus() const {
  // Without a usable service the answer is Denied, the same as a player's refusal.
  return isSupported() ? service_.authStatus() : fw::NotificationAuth::Denied;
}

void PushService::checkAuth() {
  if (!isSupported()) return;
  fw::checkAuthorization(
      service_.authStatus(), [this] { service_.registerDevice(); },
      [this] { service_.requestAuthorization(); });
}

void PushService::savePushId(const std::string& token) {
  SettingsModel* settings = app_.settingsModel();
  if (!settings) {
    // Between the games of a reload: the service reports the token again at the next start.
    app_.log("PushService: a token arrived while no game was loaded; not stored",
             fw::LogLevel::Warning);
    return;
  }
  settings->savePushId(token);
}

void PushService::onRegistered(const std::string& token) {
  // The state becomes Registered even if savePushId has no game to store the token in.
  state_ = State::Registered;
  savePushId(token);
  // Calling an empty std::function would throw.
  if (localCheckAuth_) localCheckAuth_();
}

void PushService::onUnregistered() {
  state_ = State::SetUp;
  // An empty `push_id` lets the next setUp store the service's token again.
  if (SettingsModel* settings = app_.settingsModel()) settings->setSetting("push_id", "");
}

}  // namespace vedra
