#pragma once
// Local notifications on a Linux desktop: what the game schedules is kept while it runs and,
// when due while the window is minimised or unfocused, shown by the desktop's notification
// server through libnotify over the session D-Bus. Without a session bus the service is
// unsupported and the game behaves as on a device without notifications; a server that is not
// there or refuses costs one log line. Closing the game drops what was still to come (the
// desktop keeps no schedule of its own).
//
// Scheduling and timers run on the UI thread; the D-Bus calls run on one worker thread of the
// service, so a slow notification server never stalls a frame, nor the game's closing: a worker
// still waiting for the server then is left to end with the process.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "framework/services/LocalNotificationService.h"

namespace fw {

class LibnotifyNotificationService : public LocalNotificationService {
 public:
  static constexpr int STOP_WAIT_MS = 500;  // the longest closing waits for the notification server

  // appName: the sender the desktop shows; iconName: a themed icon name or a file, may be empty.
  LibnotifyNotificationService(EventLoop& loop, std::string appName, std::string iconName = "");
  ~LibnotifyNotificationService() override;

  // Whether this process can reach a session bus: $DBUS_SESSION_BUS_ADDRESS, or the bus socket of
  // the user session in $XDG_RUNTIME_DIR. Never starts a bus of its own.
  static bool sessionBusAvailable();

  bool isSupported() const override { return supported_; }
  // The desktop does not ask: the player's own choice in the game is the only permission.
  NotificationAuth authStatus() const override;
  void registerApp() override {}
  void requestAuthorization() override {}
  void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
  void createChannel(const std::string&, const std::string&) override {}
  void setShowInForeground(bool show) override { showInForeground_ = show; }
  void registerCategory(const NotificationCategory&) override {}
  // A notification with the id of one still waiting replaces it, as on a phone.
  void schedule(const LocalNotification& notification) override;
  void cancelAll() override;
  void setAppInForeground(bool foreground) override { foreground_ = foreground; }

  size_t waiting() const { return timers_.size(); }
  // Notifications handed to the desktop so far (the worker may still be sending the last).
  int64_t shown() const;

 private:
  // What the UI thread and the worker share; the worker holds it too, so it may outlive us.
  struct Outbox {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<LocalNotification> waiting;
    bool stopping = false;
    bool finished = false;   // the worker has left its loop
    bool abandoned = false;  // closing did not wait for the worker any longer
    int64_t shown = 0;
  };

  void fire(int64_t key);
  void showLater(const LocalNotification& notification);
  static void work(const std::shared_ptr<Outbox>& outbox, const std::string& appName,
                   const std::string& iconName);

  EventLoop& loop_;
  const std::string appName_;
  const std::string iconName_;
  const bool supported_;
  Handlers handlers_;
  bool showInForeground_ = true;
  bool foreground_ = true;
  int64_t nextKey_ = 0;  // notifications without an id get their own keys, below zero
  struct Waiting {
    LocalNotification notification;
    EventLoop::TimerId timer = 0;
  };
  std::map<int64_t, Waiting> timers_;  // by id (or key)
  Lifetime lifetime_;

  std::shared_ptr<Outbox> outbox_ = std::make_shared<Outbox>();
  std::thread worker_;
};

}  // namespace fw
