#include "framework/services/LibnotifyNotificationService.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "framework/core/Log.h"
#include "framework/services/NotifyLibrary.h"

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
  if (supported_) {
    worker_ = std::thread(
        [outbox = outbox_, app = appName_, icon = iconName_] { work(outbox, app, icon); });
  }
}

LibnotifyNotificationService::~LibnotifyNotificationService() {
  cancelAll();
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lock(outbox_->mutex);
  outbox_->stopping = true;
  outbox_->waiting.clear();  // what was not sent yet is of no use once the game has closed
  outbox_->wake.notify_all();
  // A server that does not answer must not hold the game's closing.
  const bool done = outbox_->wake.wait_for(lock, std::chrono::milliseconds(STOP_WAIT_MS),
                                           [this] { return outbox_->finished; });
  if (!done) outbox_->abandoned = true;
  lock.unlock();
  if (done) {
    worker_.join();
  } else {
    worker_.detach();
  }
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
    std::lock_guard<std::mutex> lock(outbox_->mutex);
    outbox_->waiting.push_back(notification);
  }
  outbox_->wake.notify_all();
}

int64_t LibnotifyNotificationService::shown() const {
  std::lock_guard<std::mutex> lock(outbox_->mutex);
  return outbox_->shown;
}

void LibnotifyNotificationService::work(const std::shared_ptr<Outbox>& outbox,
                                        const std::string& appName, const std::string& iconName) {
  // libnotify talks over the process's shared session connection. GIO would end the whole
  // process when that bus goes away (a desktop session restarting); the game keeps running.
  // The connection is a singleton only while someone holds it: the worker holds it throughout.
  const NotifyLibrary& lib = notifyLibrary();
  const bool loaded = lib.error.empty();
  GDBusConnection* bus =
      loaded ? lib.g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
  if (bus) lib.g_dbus_connection_set_exit_on_close(bus, FALSE);
  bool ready = loaded && lib.notify_init(appName.c_str());
  bool complained = false;
  for (;;) {
    LocalNotification next;
    {
      std::unique_lock<std::mutex> lock(outbox->mutex);
      outbox->wake.wait(lock, [&] { return outbox->stopping || !outbox->waiting.empty(); });
      if (outbox->stopping) break;
      next = std::move(outbox->waiting.front());
      outbox->waiting.pop_front();
    }
    GError* error = nullptr;
    if (ready) {
      NotifyNotification* shown = lib.notify_notification_new(
          next.title.c_str(), next.body.c_str(), iconName.empty() ? nullptr : iconName.c_str());
      lib.notify_notification_set_app_name(shown, appName.c_str());
      lib.notify_notification_show(shown, &error);
      lib.g_object_unref(shown);
      // Nobody runs a GLib loop here: the server's replies about closed notifications are
      // dispatched now, so they do not pile up.
      while (lib.g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    {
      std::lock_guard<std::mutex> lock(outbox->mutex);
      // Left behind by a closing game: touch nothing of the process any more.
      if (outbox->abandoned) {
        if (error) lib.g_error_free(error);
        return;
      }
      if (outbox->stopping) {
        if (error) lib.g_error_free(error);
        break;
      }
    }
    if (ready && !error) {
      std::lock_guard<std::mutex> lock(outbox->mutex);
      ++outbox->shown;
    } else if (!complained) {
      // Once per game: a desktop without a notification server stays quiet after that.
      complained = true;
      Log::write(LogLevel::Warning, std::string("desktop notifications are not shown: ") +
                                        (error    ? error->message
                                         : loaded ? "libnotify did not start"
                                                  : lib.error.c_str()));
    }
    if (error) lib.g_error_free(error);
  }
  if (ready) lib.notify_uninit();
  if (bus) lib.g_object_unref(bus);
  std::lock_guard<std::mutex> lock(outbox->mutex);
  outbox->finished = true;
  outbox->wake.notify_all();
}

}  // namespace fw
