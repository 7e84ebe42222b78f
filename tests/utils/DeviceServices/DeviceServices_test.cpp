// The device's volume, status bar, crash reports, share dialog and rewarded videos, each against
// the recording stand-in of its phone service: what the game asks of the service, how it reacts
// to the device's reports, and that a service failing at start leaves only its feature off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/services/DesktopServices.h"
#include "framework/services/RecordingServices.h"
#include "tests/support/LockedLog.h"
#include "utils/ApplicationUtil.h"
#include "utils/FbUtil.h"
#include "utils/FirebaseUtil.h"
#include "utils/VolumeUtil.h"
#include "utils/ads/AdvertsAds.h"

namespace vedra {
namespace {

using fw::VolumeStream;

// What the volume changes did to the game's sounds.
struct Sounds {
  bool musicOn = true;  // the app in front with the music switched on
  std::vector<std::string> calls;
  VolumeUtil::Host host() {
    return {[this] { return musicOn; }, [this] { calls.push_back("pause"); },
            [this] { calls.push_back("start"); }};
  }
};

TEST(VolumeUtil, MusicStopsAtZeroAndComesBackWhenTurnedUpFromZero) {
  struct Step {
    VolumeStream stream;
    double volume;
    const char* call;  // what the game's sounds were told, if anything
    bool muted;
  };
  const std::vector<Step> steps = {
      {VolumeStream::Music, 0.3, nullptr, false},  // up from a sound level: nothing
      {VolumeStream::Music, 0, "pause", true},     // to zero while music plays
      {VolumeStream::Music, 0.4, "start", false},  // up from zero
      {VolumeStream::Music, 0.6, nullptr, false},  // up from a sound level
      {VolumeStream::Ring, 0, nullptr, false},     // another stream never stops the music
  };
  fw::RecordingVolumeService service;
  Sounds sounds;
  VolumeUtil volume(service, /*ios=*/false, sounds.host());
  EXPECT_TRUE(service.keysControlMusic);
  EXPECT_TRUE(service.watchingMute);
  EXPECT_EQ(volume.latestMusicVolume, 0.5);
  for (const Step& step : steps) {
    sounds.calls.clear();
    service.reportVolume(step.stream, step.volume);
    EXPECT_EQ(sounds.calls,
              step.call ? std::vector<std::string>{step.call} : std::vector<std::string>{})
        << step.volume;
    EXPECT_EQ(volume.isMuted(), step.muted) << step.volume;
  }
  EXPECT_EQ(volume.getVolume(), 0.6);

  // With the music switched off nothing is paused; in the background nothing is heard at all.
  sounds.musicOn = false;
  sounds.calls.clear();
  service.reportVolume(VolumeStream::Music, 0);
  EXPECT_TRUE(sounds.calls.empty());
  volume.removeEvents();
  EXPECT_FALSE(service.listening());
  EXPECT_FALSE(service.watchingMute);
  service.reportVolume(VolumeStream::Music, 0.8);
  EXPECT_TRUE(sounds.calls.empty());
  volume.setupEvents();  // back in front: the level is read afresh
  EXPECT_EQ(volume.latestMusicVolume, 0.8);
}

TEST(VolumeUtil, TheMuteSwitchOfAnIPhoneSilencesTheGameUntilItIsOffAgain) {
  fw::RecordingVolumeService service;
  service.muted = true;  // the game starts on a muted phone
  Sounds sounds;
  VolumeUtil volume(service, /*ios=*/true, sounds.host());
  EXPECT_TRUE(volume.isMuted());
  EXPECT_EQ(service.waitingFor, false);  // for the switch to go off
  service.reportMuteSwitch(false);
  EXPECT_EQ(sounds.calls, std::vector<std::string>{"start"});
  EXPECT_FALSE(volume.isMuted());
  EXPECT_EQ(service.waitingFor, true);
  service.reportMuteSwitch(true);
  EXPECT_EQ(sounds.calls, (std::vector<std::string>{"start", "pause"}));
  EXPECT_TRUE(volume.isMuted());

  // Android has no mute switch: only the volume counts.
  fw::RecordingVolumeService android;
  android.muted = true;
  VolumeUtil other(android, /*ios=*/false, sounds.host());
  EXPECT_FALSE(other.isMuted());
  EXPECT_FALSE(android.waitingFor.has_value());
}

TEST(VolumeUtil, WithoutAWorkingServiceTheGameIsNeverMuted) {
  vedra::testsupport::LockedLog logs;
  fw::RecordingVolumeService failing;
  failing.failAtStart = true;
  failing.level = 0;
  fw::RecordingVolumeService unsupported;
  unsupported.supported = false;
  unsupported.level = 0;
  fw::DesktopVolumeService desktop;
  for (fw::VolumeService* service :
       std::vector<fw::VolumeService*>{&failing, &unsupported, &desktop}) {
    Sounds sounds;
    VolumeUtil volume(*service, false, sounds.host());
    volume.setupEvents();
    EXPECT_FALSE(volume.isSupported());
    EXPECT_FALSE(volume.isMuted());
    EXPECT_EQ(volume.getVolume(), -1);
    volume.removeEvents();
  }
  EXPECT_EQ(failing.registrations + unsupported.registrations, 0);
  EXPECT_TRUE(logs.mentions("volume service missing"));
}

TEST(ApplicationUtil, SetsATransparentStatusBarAndTellsItsHeightOnPhonesOnly) {
  fw::RecordingApplicationService phone;
  ApplicationUtil onPhone(phone, /*desktop=*/false);
  EXPECT_EQ(phone.style, 2);
  EXPECT_EQ(phone.color, 0x2D2C23u);
  EXPECT_EQ(phone.alpha, 0);
  EXPECT_EQ(phone.hidden, false);
  EXPECT_EQ(phone.mode, fw::DisplayMode::FullScreenWithStatusBar);
  EXPECT_EQ(onPhone.statusBarHeight(), 48);
  onPhone.setStatusBar();
  EXPECT_EQ(phone.statusBarSetUps, 2);

  struct Case {
    const char* name;
    bool desktop;
    bool supported;
    bool fails;
  };
  for (const Case& c :
       {Case{"desktop", true, true, false}, Case{"unsupported", false, false, false},
        Case{"failing", false, true, true}}) {
    fw::RecordingApplicationService service;
    service.supported = c.supported;
    service.failAtStart = c.fails;
    ApplicationUtil util(service, c.desktop);
    EXPECT_EQ(util.statusBarHeight(), 0) << c.name;
    if (!c.desktop) EXPECT_EQ(service.statusBarSetUps, 0) << c.name;
  }
  fw::DesktopApplicationService desktop;
  EXPECT_EQ(ApplicationUtil(desktop, true).statusBarHeight(), 0);
}

TEST(FirebaseUtil, StartsCrashReportsAndAnalyticsUnderTheInstallationId) {
  const FirebaseUtil::Keys keys{"android", "1.1.21", "prod", "0a1b2c3d4e"};
  fw::RecordingAnalyticsService service;
  EXPECT_TRUE(FirebaseUtil(service, keys).isStarted());
  EXPECT_TRUE(service.crashReporting);
  EXPECT_TRUE(service.crashCollection);
  using Key = std::pair<std::string, std::string>;
  EXPECT_EQ(service.crashKeys, (std::vector<Key>{{"os", "android"},
                                                 {"app_version", "1.1.21"},
                                                 {"env", "prod"},
                                                 {"app_id", "0a1b2c3d4e"}}));
  EXPECT_EQ(service.crashUserId, "0a1b2c3d4e");
  EXPECT_EQ(service.analyticsUserId, "0a1b2c3d4e");

  vedra::testsupport::LockedLog logs;
  fw::RecordingAnalyticsService noConfig;
  noConfig.appConfigured = false;
  EXPECT_FALSE(FirebaseUtil(noConfig, keys).isStarted());
  EXPECT_FALSE(noConfig.crashReporting);
  EXPECT_TRUE(noConfig.crashKeys.empty());
  fw::RecordingAnalyticsService failing;
  failing.failAtStart = true;
  EXPECT_FALSE(FirebaseUtil(failing, keys).isStarted());
  EXPECT_TRUE(logs.mentions("analytics service missing"));
  fw::DesktopAnalyticsService desktop;
  EXPECT_FALSE(FirebaseUtil(desktop, keys).isStarted());
}

TEST(FbUtil, EveryShareEndsInOneReportTrueOnlyWhenItWasShared) {
  fw::RecordingShareService service;
  std::vector<bool> finished;
  FbUtil fb(service, [&](bool ok) { finished.push_back(ok); });
  EXPECT_TRUE(fb.isStarted());
  EXPECT_TRUE(service.advertiserIdCollection);
  EXPECT_TRUE(service.advertiserTracking);

  struct Case {
    fw::ShareOutcome outcome;
    bool success;
  };
  for (const Case& c :
       {Case{fw::ShareOutcome::Completed, true}, Case{fw::ShareOutcome::Cancelled, false},
        Case{fw::ShareOutcome::Failed, false}}) {
    finished.clear();
    fb.shareLink("https://www.vedra.example/en/", "Title", "Description");
    service.report(c.outcome);
    service.report(fw::ShareOutcome::Completed);  // the subscription ended with the first report
    EXPECT_EQ(finished, std::vector<bool>{c.success});
  }
  EXPECT_EQ(service.dialogs.back(), "https://www.vedra.example/en/");

  // Without the SDK (desktop, missing, failing) a share reports false at once.
  fw::RecordingShareService failing;
  failing.failAtStart = true;
  fw::DesktopShareService desktop;
  for (fw::ShareService* none : std::vector<fw::ShareService*>{&failing, &desktop}) {
    finished.clear();
    FbUtil off(*none, [&](bool ok) { finished.push_back(ok); });
    EXPECT_FALSE(off.isStarted());
    off.shareLink("https://www.vedra.example/de/", "", "");
    EXPECT_EQ(finished, std::vector<bool>{false});
  }
  EXPECT_TRUE(failing.dialogs.empty());
}

class AdvertsAdsTest : public ::testing::Test {
 protected:
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop{clock};
  fw::RecordingAdService service;
  int readyReports = 0;
  int consentClosed = 0;
  AdvertsAds::Options options(const std::string& os) {
    return {os, "ca-app-pub-1~2", "pub-3", [this] { ++readyReports; }, [this] { ++consentClosed; }};
  }
};

TEST_F(AdvertsAdsTest, KeepsAVideoComingAndReportsAReadyOneEveryTwentySeconds) {
  AdvertsAds ads(loop, service, options("android"));
  EXPECT_TRUE(ads.isSupported());
  EXPECT_EQ(service.platformAppId, "ca-app-pub-1~2");
  EXPECT_EQ(service.videosCreated, 1);
  EXPECT_EQ(service.consentPublisherId, "pub-3");
  EXPECT_EQ(service.loadRequests, std::vector<bool>{true});  // the first, personalised

  // No video to be had: every check asks for one again.
  for (int check = 1; check <= 3; ++check) {
    loop.advance(AdvertsAds::READY_CHECK_INTERVAL);
    EXPECT_EQ(service.loadRequests.size(), 1u + check);
  }
  EXPECT_EQ(readyReports, 0);
  service.reportLoaded();
  loop.advance(AdvertsAds::READY_CHECK_INTERVAL);
  EXPECT_EQ(readyReports, 1);
  EXPECT_EQ(service.loadRequests.size(), 4u);
  // A watched video is replaced at once; the consent form may have changed the status bar.
  service.reportDismissed();
  EXPECT_EQ(service.loadRequests.size(), 5u);
  service.reportConsentFormClosed();
  EXPECT_EQ(consentClosed, 1);
}

TEST_F(AdvertsAdsTest, NoAdsOffAPhoneOrWhenTheNetworkFailsAtStart) {
  vedra::testsupport::LockedLog logs;
  {
    AdvertsAds desktop(loop, service, options("win"));
    EXPECT_FALSE(desktop.isSupported());
    EXPECT_FALSE(desktop.isAdReady());
  }
  service.failAtStart = true;
  {
    AdvertsAds failing(loop, service, options("ios"));
    EXPECT_FALSE(failing.isSupported());
    loop.advance(3 * AdvertsAds::READY_CHECK_INTERVAL);
  }
  EXPECT_TRUE(logs.mentions("ads SDK missing"));
  EXPECT_EQ(service.videosCreated, 0);
  EXPECT_TRUE(service.loadRequests.empty());
  EXPECT_EQ(readyReports, 0);
  // Ads dropped before the network leave no check behind that would reach it.
  {
    fw::RecordingAdService working;
    AdvertsAds ads(loop, working, options("android"));
    working.reportLoaded();
  }
  loop.advance(3 * AdvertsAds::READY_CHECK_INTERVAL);
  EXPECT_EQ(readyReports, 0);
}

}  // namespace
}  // namespace vedra
