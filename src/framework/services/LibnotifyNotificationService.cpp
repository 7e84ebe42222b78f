#include "framework/services/LibnotifyNotificationService.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <libnotify/notify.h>

#include "framework/core/Log.h"

namespace fw {

bool LibnotifyNotificationService::sessionBusAvailable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  // Without an address GIO would look here first, then try to launch a bus through X11: that
  // last step is what we never want from a game.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

LibnotifyNotificationService::LibnotifyNotificationService(EventLoop& loop, std::string appName,
                                                           std::string iconName)
    : loop_(loop),
      appName_(std::move(appName)),
      iconName_(std::move(iconName)),
      supported_(sessionBusAvailable()) {
  if (supported_) worker_ = std::thread([this] { work(); });
}

LibnotifyNotificationService::~LibnotifyNotificationService() {
  cancelAll();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    outbox_.clear();  // what was not sent yet is of no use once the game has closed
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

NotificationAuth LibnotifyNotificationService::authStatus() const {
  return supported_ ? NotificationAuth::Authorized : NotificationAuth::Denied;
}

void LibnotifyNotificationService::schedule(const LocalNotification& notification) {
  if (!supported_) return;
  const int64_t key = notification.id >= 0 ? notification.id : --nextKey_;
  if (auto it = timers_.find(key); it != timers_.end()) {
    loop_.cancel(it->second.timer);
    timers_.erase(it);
  }
  const int64_t delayMs = notification.delaySeconds > 0 ? notification.delaySeconds * 1000 : 0;
  Waiting& waiting = timers_[key];
  waiting.notification = notification;
  waiting.timer = loop_.setTimeout(delayMs, lifetime_.wrap([this, key] { fire(key); }));
}

void LibnotifyNotificationService::cancelAll() {
  for (auto& [key, waiting] : timers_) loop_.cancel(waiting.timer);
  timers_.clear();
}

void LibnotifyNotificationService::fire(int64_t key) {
  auto it = timers_.find(key);
  if (it == timers_.end()) return;
  LocalNotification notification = std::move(it->second.notification);
  timers_.erase(it);
  // In front of the player the chat itself shows what happened.
  if (foreground_ && !showInForeground_) return;
  showLater(notification);
}

void LibnotifyNotificationService::showLater(const LocalNotification& notification) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outbox_.push_back(notification);
  }
  wake_.notify_one();
}

int64_t LibnotifyNotificationService::shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

void LibnotifyNotificationService::work() {
  bool ready = notify_init(appName_.c_str());
  bool complained = false;
  for (;;) {
    LocalNotification next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !outbox_.empty(); });
      if (stopping_) break;
      next = std::move(outbox_.front());
      outbox_.pop_front();
    }
    GError* error = nullptr;
    if (ready) {
      NotifyNotification* shown = notify_notification_new(
          next.title.c_str(), next.body.c_str(), iconName_.empty() ? nullptr : iconName_.c_str());
      notify_notification_set_app_name(shown, appName_.c_str());
      notify_notification_show(shown, &error);
      g_object_unref(shown);
      // Nobody runs a GLib loop here: the server's replies about closed notifications are
      // dispatched now, so they do not pile up.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    if (ready && !error) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++shown_;
    } else if (!complained) {
      // Once per game: a desktop without a notification server stays quiet after that.
      complained = true;
      Log::write(LogLevel::Warning, std::string("desktop notifications are not shown: ") +
                                        (error ? error->message : "libnotify did not start"));
    }
    if (error) g_error_free(error);
  }
  if (ready) notify_uninit();
}

}  // namespace fw
