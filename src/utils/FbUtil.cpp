/*
 * Opens the share dialog and gives its result to the app. The constructor must have started the
 * service, or shareLink reports false at once. Each dialog gets a number, and a report counts only
 * while its number is the current one.
 */
#include "utils/FbUtil.h"

#include <exception>

#include "framework/core/Log.h"

namespace vedra {

FbUtil::FbUtil(fw::ShareService& service, std::function<void(bool)> finished)
    : service_(service), finished_(std::move(finished)) {
  try {
    if (!service_.isSupported() || !service_.initialise()) return;
    service_.setAdvertiserIdCollection(true);
    service_.setAdvertiserTracking(true);
    started_ = true;
  } catch (const std::exception& e) {
    fw::Log::write(fw::LogLevel::Warning, fw::str("FbUtil: sharing stays off: ", e.what()));
  }
}

void FbUtil::shareLink(const std::string& link, const std::string&, const std::string&) {
  if (!started_) {
    if (finished_) finished_(false);
    return;
  }
  const uint64_t dialog = ++dialog_;
  try {
    service_.showShareDialog(link, lifetime_.wrap([this, dialog](fw::ShareOutcome outcome) {
      // The first report of the open dialog ends its subscription.
      if (dialog != dialog_) return;
      ++dialog_;
      if (finished_) finished_(outcome == fw::ShareOutcome::Completed);
    }));
  } catch (const std::exception& e) {
    fw::Log::write(fw::LogLevel::Warning, fw::str("FbUtil: the share dialog failed: ", e.what()));
    // The number has moved on if the dialog reported before it threw, so the app does not hear
    // twice.
    if (dialog == dialog_) {
      ++dialog_;
      if (finished_) finished_(false);
    }
  }
}

}  // namespace vedra
