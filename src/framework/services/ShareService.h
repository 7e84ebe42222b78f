#pragma once
// A social network's SDK with its share dialog. Phones bind the vendor's SDK; the desktop has
// none (DesktopShareService); tests use RecordingShareService. UI thread only.
#include <functional>
#include <string>

namespace fw {

enum class ShareOutcome { Completed, Cancelled, Failed };

class ShareService {
 public:
  virtual ~ShareService() = default;

  virtual bool isSupported() const = 0;
  // False (or an exception) when the SDK cannot start.
  virtual bool initialise() = 0;
  virtual void setAdvertiserIdCollection(bool enabled) = 0;
  virtual void setAdvertiserTracking(bool enabled) = 0;
  // Shows the share dialog for a link. done is called with each report of the dialog until it
  // is replaced by the next dialog's.
  virtual void showShareDialog(const std::string& link, std::function<void(ShareOutcome)> done) = 0;
};

}  // namespace fw
