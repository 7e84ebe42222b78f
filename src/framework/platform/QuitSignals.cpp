/*
 * Blocks the two quit signals and lets one thread collect them with sigwait, so onSignal runs as
 * an ordinary loop task and not inside a signal handler.
 */
#include "framework/platform/QuitSignals.h"

#include <pthread.h>
#include <signal.h>

namespace fw {
namespace {

sigset_t quitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

QuitSignals::QuitSignals(EventLoop& loop, std::function<void(int)> onSignal)
    : loop_(loop), onSignal_(std::move(onSignal)) {
  sigset_t set = quitSet();
  // Must come before the thread starts: new threads inherit the mask, and sigwait needs its
  // signals blocked.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  waiter_ = std::thread([this] {
    const sigset_t wanted = quitSet();
    for (;;) {
      int received = 0;
      if (sigwait(&wanted, &received) != 0) continue;
      if (stopping_.load()) return;
      loop_.post([this, received] {
        if (onSignal_) onSignal_(received);
      });
    }
  });
}

QuitSignals::~QuitSignals() {
  // Set before the signal is sent, so the woken waiter leaves instead of posting a quit.
  stopping_.store(true);
  pthread_kill(waiter_.native_handle(), SIGTERM);  // wakes the waiter, which then leaves
  waiter_.join();
}

}  // namespace fw
