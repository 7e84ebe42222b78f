#pragma once
// Rewarded video ads with the ad network's consent check. Phones bind the vendor's SDK; the
// desktop has none (DesktopAdService); tests use RecordingAdService. UI thread only.
#include <functional>
#include <string>

namespace fw {

class AdService {
 public:
  struct AdHandlers {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> error;
    std::function<void()> shown;
    std::function<void()> dismissed;
    std::function<void(const std::string& type, double amount)> reward;
  };
  struct ConsentHandlers {
    std::function<void(const std::string& status)> statusUpdated;
    std::function<void(const std::string& message)> statusError;
    std::function<void()> formClosed;
    std::function<void(const std::string& message)> formError;
  };

  virtual ~AdService() = default;

  virtual bool isSupported() const = 0;
  // False (or an exception) when the platform cannot start with this app id.
  virtual bool initialisePlatform(const std::string& appId) = 0;
  // The one rewarded video of the app and its reports.
  virtual void createRewardedVideo(AdHandlers handlers) = 0;
  virtual void requestConsent(const std::string& publisherId, ConsentHandlers handlers) = 0;
  virtual bool isVideoLoaded() const = 0;
  virtual void loadRewardedVideo(bool personalised) = 0;
};

}  // namespace fw
