/*
 * Starts crash reporting and analytics in one pass in the constructor and remembers whether that
 * worked. The app is initialised before the rest is set up. A refusal to initialise or an
 * exception ends the pass early.
 */
#include "utils/FirebaseUtil.h"

#include <exception>

#include "framework/core/Log.h"

namespace vedra {

FirebaseUtil::FirebaseUtil(fw::AnalyticsService& service, const Keys& keys) {
  try {
    if (!service.initialise() || !service.isSupported()) return;
    if (!service.initialiseApp()) {
      fw::Log::write(fw::LogLevel::Warning,
                     "FirebaseUtil: the app cannot be initialised; crash reports and analytics "
                     "stay off");
      return;
    }
    service.initialiseCrashReporting();
    service.setCrashCollectionEnabled(true);
    service.setCrashKey("os", keys.os);
    service.setCrashKey("app_version", keys.appVersion);
    service.setCrashKey("env", keys.env);
    service.setCrashKey("app_id", keys.appId);
    service.setCrashUserId(keys.appId);
    service.setAnalyticsUserId(keys.appId);
    // Reached only when no call above threw, so a half-finished start counts as not started.
    started_ = true;
  } catch (const std::exception& e) {
    fw::Log::write(fw::LogLevel::Warning,
                   fw::str("FirebaseUtil: crash reports and analytics stay off: ", e.what()));
  }
}

}  // namespace vedra
