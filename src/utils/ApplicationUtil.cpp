/*
 * Sets up the platform's status bar and remembers whether it can be used. The constructor
 * initialises the service and applies the style at once; an exception from either turns support
 * off, after which setStatusBar does nothing and the height reads as 0.
 */
#include "utils/ApplicationUtil.h"

#include <exception>

#include "framework/core/Log.h"

namespace vedra {

ApplicationUtil::ApplicationUtil(fw::ApplicationService& service, bool desktop)
    : service_(service), desktop_(desktop) {
  try {
    supported_ = service_.initialise() && service_.isSupported();
    setStatusBar();
  } catch (const std::exception& e) {
    supported_ = false;
    fw::Log::write(fw::LogLevel::Warning,
                   fw::str("ApplicationUtil: the status bar cannot be set: ", e.what()));
  }
}

void ApplicationUtil::setStatusBar() {
  if (!supported_) return;
  service_.setStatusBarStyle(STATUS_BAR_STYLE);
  service_.setStatusBarColor(STATUS_BAR_COLOR, 0);  // fully transparent over the game
  service_.setStatusBarHidden(false);
  service_.setDisplayMode(fw::DisplayMode::FullScreenWithStatusBar);
}

int ApplicationUtil::statusBarHeight() const {
  if (desktop_ || !supported_) return 0;
  return service_.statusBarHeight();
}

}  // namespace vedra
