/*
 * Stores the game's notification calls in lists and counters a test can read, and passes a test's
 * reports on to the handlers the game set.
 */
#include "framework/services/RecordingNotificationService.h"

#include "framework/core/Clock.h"

namespace fw {

void RecordingNotificationService::createChannel(const std::string& id, const std::string& name) {
  channels.push_back(id + " " + name);
}

void RecordingNotificationService::registerCategory(const NotificationCategory& category) {
  categories.push_back(category);
}

void RecordingNotificationService::schedule(const LocalNotification& notification) {
  // An id scheduled twice gives two entries here; nothing is replaced.
  pending.push_back({notification, clock_ ? clock_->epochMs() : 0});
}

void RecordingNotificationService::cancelAll() {
  pending.clear();
  // Counts the call even when nothing was pending.
  ++cancellations;
}

void RecordingNotificationService::reportAuthorization(NotificationAuth newStatus) {
  // Set before the handler runs, so authStatus() called from it gives the new value.
  status = newStatus;
  if (handlers_.authorizationChanged) handlers_.authorizationChanged(newStatus);
}

void RecordingNotificationService::reportAction(const std::string& actionId,
                                                const std::string& payload) {
  if (handlers_.action) handlers_.action(actionId, payload);
}

void RecordingNotificationService::reportReceived(const std::string& payload) {
  if (handlers_.received) handlers_.received(payload);
}

}  // namespace fw
