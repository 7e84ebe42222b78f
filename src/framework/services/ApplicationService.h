#pragma once
// The system's application and status-bar service. Phones implement it natively; the desktop
// has no status bar (DesktopApplicationService); tests use RecordingApplicationService.
// UI thread only.
#include <cstdint>

namespace fw {

enum class DisplayMode { Normal, FullScreen, FullScreenWithStatusBar };

class ApplicationService {
 public:
  virtual ~ApplicationService() = default;

  // False (or an exception) when the service cannot start.
  virtual bool initialise() = 0;
  virtual bool isSupported() const = 0;
  virtual void setStatusBarStyle(int style) = 0;
  virtual void setStatusBarColor(uint32_t rgb, double alpha) = 0;
  virtual void setStatusBarHidden(bool hidden) = 0;
  virtual void setDisplayMode(DisplayMode mode) = 0;
  virtual int statusBarHeight() const = 0;  // pixels
};

}  // namespace fw
