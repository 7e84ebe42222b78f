/*
 * Drives a rewarded-video service from the event loop. The constructor sets up platform, handlers
 * and consent in one pass, then a repeating timer polls for a loaded video. Loads go through
 * fetchRewardedAd, reached from start, from a dismissed video and from a poll that finds nothing
 * loaded. While started_ is false, polls report not ready and loads do nothing.
 */
#include "utils/ads/AdvertsAds.h"

#include <exception>

#include "framework/core/Log.h"

namespace vedra {

AdvertsAds::AdvertsAds(fw::EventLoop& loop, fw::AdService& service, Options options)
    : loop_(loop), service_(service), options_(std::move(options)) {
  try {
    start();
  } catch (const std::exception& e) {
    started_ = false;
    fw::Log::write(fw::LogLevel::Warning, fw::str("AdvertsAds: ads stay off: ", e.what()));
  }
}

AdvertsAds::~AdvertsAds() {
  if (readyCheck_) loop_.cancel(readyCheck_);
}

void AdvertsAds::start() {
  // Any other os string returns here with started_ still false, so no handler or timer is set up.
  if (!service_.isSupported() || (options_.os != "ios" && options_.os != "android")) return;
  if (!service_.initialisePlatform(options_.appId)) {
    fw::Log::write(fw::LogLevel::Warning, "AdvertsAds: the ad network did not start");
    return;
  }
  auto note = [](const char* what) {
    return [what](const std::string& message) {
      fw::Log::write(fw::LogLevel::Info, fw::str("AdvertsAds: ", what, " ", message));
    };
  };
  fw::AdService::AdHandlers ad;
  ad.loaded = [] { fw::Log::write(fw::LogLevel::Info, "AdvertsAds: a video is loaded"); };
  ad.error = note("video error");
  ad.shown = [] {};
  // The next offer needs a new video.
  ad.dismissed = lifetime_.wrap([this] { fetchRewardedAd(); });
  ad.reward = [](const std::string& type, double amount) {
    fw::Log::write(fw::LogLevel::Info, fw::str("AdvertsAds: reward ", type, " ", amount));
  };
  service_.createRewardedVideo(std::move(ad));
  fw::AdService::ConsentHandlers consent;
  consent.statusUpdated = note("consent");
  consent.statusError = note("consent error");
  consent.formError = note("consent form error");
  // The consent form may have changed the status bar.
  consent.formClosed = lifetime_.wrap([this] {
    if (options_.consentFormClosed) options_.consentFormClosed();
  });
  service_.requestConsent(options_.publisherId, std::move(consent));
  // Must precede the first fetch below, which returns at once while started_ is false.
  started_ = true;
  // Reports on each tick that finds a video loaded, not once per video: one loaded at 25 s and
  // left unshown is reported at 40 s, 60 s and so on.
  readyCheck_ = loop_.setInterval(READY_CHECK_INTERVAL, lifetime_.wrap([this] {
    if (isAdReady() && options_.adIsReady) options_.adIsReady();
  }));
  fetchRewardedAd();
}

bool AdvertsAds::isSupported() const {
  return started_ && service_.isSupported();
}

bool AdvertsAds::isAdReady() {
  if (!isSupported()) return false;
  if (service_.isVideoLoaded()) return true;
  fetchRewardedAd();
  return false;
}

void AdvertsAds::fetchRewardedAd() {
  if (!isSupported()) return;
  // A throw is only logged, so it does not escape into the timer or the dismissed handler; the
  // next tick without a video asks again.
  try {
    service_.loadRewardedVideo(/*personalised=*/true);
  } catch (const std::exception& e) {
    fw::Log::write(fw::LogLevel::Warning, fw::str("AdvertsAds: no video requested: ", e.what()));
  }
}

}  // namespace vedra
