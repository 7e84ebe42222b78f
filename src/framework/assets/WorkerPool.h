#pragma once
// A few threads that run decoding jobs in the order they were queued. Jobs never touch display
// objects; they hand their results to the UI thread through EventLoop::post.
// Destruction waits for the running jobs and drops the ones not yet started.
// The threads are SDL threads: SDL keeps per-thread state (its error text, set by every failed
// image decode) that it frees only when one of its own threads ends.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

struct SDL_Thread;

namespace fw {

class WorkerPool {
 public:
  explicit WorkerPool(int threads = 2);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Thread-safe.
  void run(std::function<void()> job);
  size_t pending() const;

 private:
  static int entry(void* self);
  void work();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<SDL_Thread*> threads_;
};

}  // namespace fw
