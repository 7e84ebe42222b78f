#pragma once
// Push registration: sets the device's push service up, keeps its token in the settings row
// (`push_id`) and reports every new one to the server with the device report. Whether
// notifications are shown at all is the player's answer in the game; only after a yes is the
// operating system asked. Remote notifications that arrive are only logged: the contact speaks
// through local notifications. One instance lives for the whole process (reloads included);
// UI thread only.
#include <functional>
#include <string>

#include "framework/core/Lifetime.h"
#include "framework/services/PushNotificationService.h"
#include "model/ModelHost.h"

namespace vedra {

class PushService {
 public:
  static constexpr const char* SERVICE_NAME = "default";
  static constexpr const char* CHANNEL_ID = "defaultChanel";
  static constexpr const char* CHANNEL_NAME = "Default Channel";

  enum class State { Inactive, SetUp, Registered };

  // Runs the set-up at once. localCheckAuth is the local notifications' checkAuth of the
  // running game (nothing between the games of a reload).
  PushService(ModelHost& app, fw::PushNotificationService& service, std::string senderId,
              std::function<void()> localCheckAuth);
  PushService(const PushService&) = delete;
  PushService& operator=(const PushService&) = delete;

  // Authorised: registers; not determined: the system's permission dialog; denied or no
  // service: nothing.
  void checkAuth();
  bool isSupported() const;
  fw::NotificationAuth authStatus() const;
  State state() const { return state_; }

 private:
  void setUp(const std::string& senderId);
  void savePushId(const std::string& token);
  void onRegistered(const std::string& token);
  void onUnregistered();

  ModelHost& app_;
  fw::PushNotificationService& service_;
  std::function<void()> localCheckAuth_;
  State state_ = State::Inactive;
  fw::Lifetime lifetime_;
};

}  // namespace vedra
