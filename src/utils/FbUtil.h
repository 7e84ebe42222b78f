#pragma once
// The social network's share dialog. Started once per process (not on the desktop); every
// share ends in one report to the app: true when the dialog says it was shared, false when it
// was cancelled, failed, or there is no SDK. UI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/Lifetime.h"
#include "framework/services/ShareService.h"

namespace vedra {

class FbUtil {
 public:
  // finished is App's fbShareFinished.
  FbUtil(fw::ShareService& service, std::function<void(bool success)> finished);

  // Title and description are not put into the shared content: the link's page brings its own.
  void shareLink(const std::string& link, const std::string& title, const std::string& description);
  bool isStarted() const { return started_; }

 private:
  fw::ShareService& service_;
  std::function<void(bool)> finished_;
  bool started_ = false;
  uint64_t dialog_ = 0;  // the dialog whose report still counts
  fw::Lifetime lifetime_;
};

}  // namespace vedra
