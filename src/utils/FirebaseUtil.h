#pragma once
// Crash reports and analytics: started once per process as soon as the settings row is known,
// under the installation id. A service that is missing, fails, or lacks its configuration file
// leaves both off and the game goes on. UI thread only.
#include <string>

#include "framework/services/AnalyticsService.h"

namespace vedra {

class FirebaseUtil {
 public:
  struct Keys {
    std::string os;          // "ios", "android" or "win"
    std::string appVersion;  // the configuration's APP_VERSION
    std::string env;         // "prod" or "dev"
    std::string appId;       // the settings row's installation id
  };

  FirebaseUtil(fw::AnalyticsService& service, const Keys& keys);

  bool isStarted() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace vedra
