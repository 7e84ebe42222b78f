#pragma once
// The phone services the desktop does not have: each reports itself unsupported and does
// nothing, so the game runs as on a phone where the service is missing. (Desktop notifications
// are LibnotifyNotificationService; links go through SdlUrlOpener.)
#include <string>

#include "framework/services/AdService.h"
#include "framework/services/AnalyticsService.h"
#include "framework/services/ApplicationService.h"
#include "framework/services/PushNotificationService.h"
#include "framework/services/ShareService.h"
#include "framework/services/VolumeService.h"

namespace fw {

class DesktopPushService : public PushNotificationService {
 public:
  // Starting succeeds although the service is unsupported, so a true result here does not mean
  // that messages will arrive.
  bool initialise() override { return true; }
  bool isSupported() const override { return false; }
  void setHandlers(Handlers) override {}
  void setUp(const PushSetup&) override {}
  std::string token() const override { return ""; }
  // Denied from the start, and requestAuthorization() changes nothing, so code that waits for a
  // grant would wait forever.
  NotificationAuth authStatus() const override { return NotificationAuth::Denied; }
  void requestAuthorization() override {}
  void registerDevice() override {}
};

// The system mixer governs the desktop's volume; the game never sees it muted.
class DesktopVolumeService : public VolumeService {
 public:
  bool initialise() override { return true; }
  bool isSupported() const override { return false; }
  void controlMusicStreamWithKeys() override {}
  void setMuteWatching(bool) override {}
  void waitForMuteSwitch(bool) override {}
  bool muteSwitchOn() const override { return false; }
  // Negative rather than 0, which would read as silence; callers must not use it as a level.
  double volume() const override { return -1; }
  void registerListener(Handlers) override {}
  void unregisterListener() override {}
};

// A status bar height of 0 means that layout code subtracting it loses no space.
class DesktopApplicationService : public ApplicationService {
 public:
  bool initialise() override { return true; }
  bool isSupported() const override { return false; }
  void setStatusBarStyle(int) override {}
  void setStatusBarColor(uint32_t, double) override {}
  void setStatusBarHidden(bool) override {}
  void setDisplayMode(DisplayMode) override {}
  int statusBarHeight() const override { return 0; }
};

class DesktopAnalyticsService : public AnalyticsService {
 public:
  bool initialise() override { return true; }
  bool isSupported() const override { return false; }
  // Unlike initialise(), this reports failure, so a caller that checks both stops here before
  // setting up crash reporting.
  bool initialiseApp() override { return false; }
  void initialiseCrashReporting() override {}
  void setCrashCollectionEnabled(bool) override {}
  void setCrashKey(const std::string&, const std::string&) override {}
  void setCrashUserId(const std::string&) override {}
  void setAnalyticsUserId(const std::string&) override {}
};

class DesktopShareService : public ShareService {
 public:
  bool isSupported() const override { return false; }
  // False here, where the push, volume, application and analytics classes return true.
  bool initialise() override { return false; }
  void setAdvertiserIdCollection(bool) override {}
  void setAdvertiserTracking(bool) override {}
  void showShareDialog(const std::string&, std::function<void(ShareOutcome)> done) override {
    // Runs inside the call, before showShareDialog() returns, so the caller's state must be ready
    // beforehand. An empty function is allowed and skipped.
    if (done) done(ShareOutcome::Failed);
  }
};

class DesktopAdService : public AdService {
 public:
  bool isSupported() const override { return false; }
  // Fails for every app id, which tells the caller not to expect a video.
  bool initialisePlatform(const std::string&) override { return false; }
  void createRewardedVideo(AdHandlers) override {}
  // Neither a status nor an error is reported, so nothing may wait on these handlers without
  // checking for support first.
  void requestConsent(const std::string&, ConsentHandlers) override {}
  bool isVideoLoaded() const override { return false; }
  // Loads nothing and reports no error; isVideoLoaded() stays false afterwards.
  void loadRewardedVideo(bool) override {}
};

}  // namespace fw
