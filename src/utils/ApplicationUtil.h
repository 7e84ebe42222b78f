#pragma once
// The system's status bar: set transparent over the game at start (and again after anything
// that may have changed it), and its height, by which the header moves its content down. The
// desktop has none: height 0. Made once per process; UI thread only.
#include "framework/services/ApplicationService.h"

namespace vedra {

class ApplicationUtil {
 public:
  static constexpr int STATUS_BAR_STYLE = 2;
  static constexpr uint32_t STATUS_BAR_COLOR = 0x2D2C23;

  // A service that is missing or fails at start leaves the status bar as the system has it.
  ApplicationUtil(fw::ApplicationService& service, bool desktop);

  void setStatusBar();
  int statusBarHeight() const;
  bool isSupported() const { return supported_; }

 private:
  fw::ApplicationService& service_;
  const bool desktop_;
  bool supported_ = false;
};

}  // namespace vedra
