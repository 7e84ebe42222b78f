#pragma once
// Rewarded videos: starts the ad network with its consent check (phones only), keeps one video
// loaded, and tells the app every 20 s when one is ready to be offered. A network that is
// missing or fails at start leaves ads off and the game goes on. UI thread only.
#include <functional>
#include <string>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "framework/services/AdService.h"

namespace vedra {

class AdvertsAds {
 public:
  static constexpr int64_t READY_CHECK_INTERVAL = 20000;  // ms

  struct Options {
    std::string os;                           // "ios" or "android"; ads run nowhere else
    std::string appId;                        // the network's app id for that os
    std::string publisherId;                  // asked for the player's consent
    std::function<void()> adIsReady;          // App's adIsReady
    std::function<void()> consentFormClosed;  // the status bar is set again
  };

  AdvertsAds(fw::EventLoop& loop, fw::AdService& service, Options options);
  ~AdvertsAds();
  AdvertsAds(const AdvertsAds&) = delete;
  AdvertsAds& operator=(const AdvertsAds&) = delete;

  bool isSupported() const;
  // True when a video is loaded; otherwise asks for one and gives false.
  bool isAdReady();
  void fetchRewardedAd();

 private:
  void start();

  fw::EventLoop& loop_;
  fw::AdService& service_;
  Options options_;
  bool started_ = false;
  fw::EventLoop::TimerId readyCheck_ = 0;
  fw::Lifetime lifetime_;
};

}  // namespace vedra
