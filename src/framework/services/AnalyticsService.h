#pragma once
// Crash reporting and analytics of an outside service, as the game starts them. Phones bind the
// vendor's SDK; the desktop has none (DesktopAnalyticsService); tests use
// RecordingAnalyticsService. UI thread only.
#include <string>

namespace fw {

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;

  // False (or an exception) when the service cannot start.
  virtual bool initialise() = 0;
  virtual bool isSupported() const = 0;
  // The app's own configuration file of the service; false when it is missing or unusable.
  virtual bool initialiseApp() = 0;
  virtual void initialiseCrashReporting() = 0;
  virtual void setCrashCollectionEnabled(bool enabled) = 0;
  virtual void setCrashKey(const std::string& key, const std::string& value) = 0;
  virtual void setCrashUserId(const std::string& id) = 0;
  virtual void setAnalyticsUserId(const std::string& id) = 0;
};

}  // namespace fw
