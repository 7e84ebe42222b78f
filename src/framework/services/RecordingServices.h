/*
 * Lets a test stand between the game and the device. Calls from the game end up in public fields,
 * as the last value, a list or a counter, and start no work of their own. The report methods go
 * the other way: they first update the state the game can query, then call the stored handler if
 * there is one. Handlers run directly inside the report call, so their effects are visible when it
 * returns. The public flags are plain inputs, which a test can change at any time.
 */
#pragma once
// Stand-ins for the phone services that cannot exist on this machine: each keeps what the game
// asked of it and lets a test play the device's reports. A service set to fail at start throws
// from its first call, as a broken SDK does. Not thread-safe, like the real ones.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/services/AdService.h"
#include "framework/services/AnalyticsService.h"
#include "framework/services/ApplicationService.h"
#include "framework/services/PushNotificationService.h"
#include "framework/services/ShareService.h"
#include "framework/services/VolumeService.h"

namespace fw {

class RecordingPushService : public PushNotificationService {
 public:
  bool initialise() override {
    // Read on each call, so a test can clear the flag and let a second attempt succeed. Failure is
    // the exception; false is never returned here.
    if (failAtStart) throw std::runtime_error("push service missing");
    return true;
  }
  bool isSupported() const override { return supported; }
  void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
  void setUp(const PushSetup& setup) override { setups.push_back(setup); }
  std::string token() const override { return deviceToken; }
  NotificationAuth authStatus() const override { return status; }
  void requestAuthorization() override { ++authorizationRequests; }
  // Counts the request and nothing more: the token stays as it was until the test answers with
  // reportRegistered() or reportFailure().
  void registerDevice() override { ++registrations; }

  // The device's reports.
  void reportRegistered(const std::string& token) {
    // Stored before the handler runs, so token() called from it already gives the new value.
    deviceToken = token;
    if (handlers_.registrationSucceeded) handlers_.registrationSucceeded(token);
  }
  void reportTokenChanged(const std::string& token) {
    deviceToken = token;
    if (handlers_.registrationChanged) handlers_.registrationChanged(token);
  }
  void reportUnregistered() {
    // Emptied first, so a handler asking for token() sees an unregistered device.
    deviceToken.clear();
    if (handlers_.unregistered) handlers_.unregistered();
  }
  void reportAuthorization(NotificationAuth newStatus) {
    status = newStatus;
    if (handlers_.authorizationChanged) handlers_.authorizationChanged(newStatus);
  }
  void reportFailure(const std::string& message) {
    // One failure goes to both handlers, so a game that sets both hears of it twice with the same
    // message.
    if (handlers_.registrationFailed) handlers_.registrationFailed(message);
    if (handlers_.registrationError) handlers_.registrationError(message);
  }
  void reportRemote(const std::string& payload) {
    // One payload goes through all four handlers in this fixed order. The action gets an empty id,
    // and the group handler gets no payload at all.
    if (handlers_.received) handlers_.received(payload);
    if (handlers_.selected) handlers_.selected(payload);
    if (handlers_.action) handlers_.action("", payload);
    if (handlers_.groupSelected) handlers_.groupSelected();
  }
  // Judged by the success handler alone: a set of handlers without it counts as none.
  bool hasHandlers() const { return static_cast<bool>(handlers_.registrationSucceeded); }

  bool failAtStart = false;
  bool supported = true;
  NotificationAuth status = NotificationAuth::NotDetermined;
  std::string deviceToken;
  std::vector<PushSetup> setups;
  int registrations = 0;
  int authorizationRequests = 0;

 private:
  Handlers handlers_;
};

class RecordingVolumeService : public VolumeService {
 public:
  bool initialise() override {
    if (failAtStart) throw std::runtime_error("volume service missing");
    return true;
  }
  bool isSupported() const override { return supported; }
  void controlMusicStreamWithKeys() override { keysControlMusic = true; }
  void setMuteWatching(bool on) override { watchingMute = on; }
  // Remembers the position even while watching is off; reportMuteSwitch() needs both to be set.
  void waitForMuteSwitch(bool muted) override { waitingFor = muted; }
  bool muteSwitchOn() const override { return muted; }
  double volume() const override { return level; }
  void registerListener(Handlers handlers) override {
    handlers_ = std::move(handlers);
    ++registrations;
  }
  // Drops the handlers but keeps the mute watch and the position waited for, so a listener
  // registered later can be called without setting them again.
  void unregisterListener() override { handlers_ = {}; }

  // The device's reports; nothing reaches the game while it is not registered.
  void reportVolume(VolumeStream stream, double volume) {
    // volume() follows the music stream alone. With level at 0.5, a report of 0.8 for another
    // stream reaches the handler as 0.8 while volume() still gives 0.5.
    if (stream == VolumeStream::Music) level = volume;
    if (handlers_.volumeChanged) handlers_.volumeChanged(stream, volume);
  }
  // The switch moves; the game hears of it only while it watches for that position.
  void reportMuteSwitch(bool on) {
    // Recorded whether or not the game is told, so muteSwitchOn() follows each report.
    muted = on;
    // While the game watches for true, a report of true calls the handler and a report of false
    // does not. Before the first waitForMuteSwitch() the optional is empty and equals neither.
    // Reporting the awaited position twice calls the handler twice, as no change is required.
    if (watchingMute && waitingFor == on && handlers_.muteSwitchChanged) {
      handlers_.muteSwitchChanged(on);
    }
  }
  bool listening() const { return static_cast<bool>(handlers_.volumeChanged); }

  bool failAtStart = false;
  bool supported = true;
  bool muted = false;
  double level = 0.5;
  bool keysControlMusic = false;
  bool watchingMute = false;
  std::optional<bool> waitingFor;
  int registrations = 0;

 private:
  Handlers handlers_;
};

class RecordingApplicationService : public ApplicationService {
 public:
  bool initialise() override {
    if (failAtStart) throw std::runtime_error("application service missing");
    return true;
  }
  bool isSupported() const override { return supported; }
  void setStatusBarStyle(int value) override { style = value; }
  void setStatusBarColor(uint32_t rgb, double a) override {
    color = rgb;
    alpha = a;
  }
  void setStatusBarHidden(bool value) override { hidden = value; }
  void setDisplayMode(DisplayMode value) override {
    mode = value;
    // Counts calls of this method alone; changes of style, colour or visibility leave it as it is.
    ++statusBarSetUps;
  }
  int statusBarHeight() const override { return heightPx; }

  bool failAtStart = false;
  bool supported = true;
  int heightPx = 48;
  // Empty until the game sets it, which lets a test tell "never set" from a style of 0. The colour
  // and the hidden flag work the same way.
  std::optional<int> style;
  std::optional<uint32_t> color;
  double alpha = 1;
  std::optional<bool> hidden;
  DisplayMode mode = DisplayMode::Normal;
  int statusBarSetUps = 0;
};

class RecordingAnalyticsService : public AnalyticsService {
 public:
  bool initialise() override {
    if (failAtStart) throw std::runtime_error("analytics service missing");
    return true;
  }
  bool isSupported() const override { return supported; }
  // Answers with the test's setting, independently of initialise(): the service can start and
  // still have no configured app.
  bool initialiseApp() override { return appConfigured; }
  void initialiseCrashReporting() override { crashReporting = true; }
  void setCrashCollectionEnabled(bool enabled) override { crashCollection = enabled; }
  void setCrashKey(const std::string& key, const std::string& value) override {
    // Appended, not replaced: a key set twice gives two pairs in call order, so a test sees each
    // write.
    crashKeys.emplace_back(key, value);
  }
  void setCrashUserId(const std::string& id) override { crashUserId = id; }
  void setAnalyticsUserId(const std::string& id) override { analyticsUserId = id; }

  bool failAtStart = false;
  bool supported = true;
  bool appConfigured = true;  // the service's configuration file is there
  bool crashReporting = false;
  bool crashCollection = false;
  std::vector<std::pair<std::string, std::string>> crashKeys;
  std::string crashUserId;
  std::string analyticsUserId;
};

class RecordingShareService : public ShareService {
 public:
  bool isSupported() const override { return supported; }
  bool initialise() override {
    if (failAtStart) throw std::runtime_error("share SDK missing");
    // Sets the flag and returns true in one step; when the start throws, the flag is not touched.
    return initialised = true;
  }
  void setAdvertiserIdCollection(bool enabled) override { advertiserIdCollection = enabled; }
  void setAdvertiserTracking(bool enabled) override { advertiserTracking = enabled; }
  void showShareDialog(const std::string& link, std::function<void(ShareOutcome)> done) override {
    dialogs.push_back(link);
    // Replaces the callback of an earlier dialog, so report() answers the latest one even though
    // dialogs keeps every link.
    done_ = std::move(done);
  }

  // The open dialog reports; a report after the subscription ended reaches nobody.
  void report(ShareOutcome outcome) {
    if (done_) done_(outcome);
  }

  bool failAtStart = false;
  bool supported = true;
  bool initialised = false;
  bool advertiserIdCollection = false;
  bool advertiserTracking = false;
  std::vector<std::string> dialogs;

 private:
  std::function<void(ShareOutcome)> done_;
};

class RecordingAdService : public AdService {
 public:
  bool isSupported() const override { return supported; }
  bool initialisePlatform(const std::string& appId) override {
    // Throws before the id is stored, so a failed first start leaves platformAppId empty.
    if (failAtStart) throw std::runtime_error("ads SDK missing");
    platformAppId = appId;
    return true;
  }
  void createRewardedVideo(AdHandlers handlers) override {
    ad = std::move(handlers);
    ++videosCreated;
  }
  void requestConsent(const std::string& publisherId, ConsentHandlers handlers) override {
    consentPublisherId = publisherId;
    consent = std::move(handlers);
  }
  bool isVideoLoaded() const override { return loaded; }
  // Records the request without loading: isVideoLoaded() changes when the test calls
  // reportLoaded().
  void loadRewardedVideo(bool personalised) override { loadRequests.push_back(personalised); }

  // The network's reports.
  void reportLoaded() {
    // Set before the handler runs, so a game that checks isVideoLoaded() from it finds the video
    // there.
    loaded = true;
    if (ad.loaded) ad.loaded();
  }
  void reportDismissed() {
    // Cleared first, so a handler that checks for a video before requesting the next one finds
    // none.
    loaded = false;
    if (ad.dismissed) ad.dismissed();
  }
  void reportConsentFormClosed() {
    if (consent.formClosed) consent.formClosed();
  }

  bool failAtStart = false;
  bool supported = true;
  bool loaded = false;
  std::string platformAppId;
  std::string consentPublisherId;
  int videosCreated = 0;
  std::vector<bool> loadRequests;  // personalised or not, one per request
  AdHandlers ad;
  ConsentHandlers consent;
};

}  // namespace fw
