/*
 * Runs queued jobs on SDL threads that sleep on cv_ until there is work or the pool stops. mutex_
 * guards jobs_ and stopping_. threads_ is filled in the constructor and not changed afterwards, so
 * run reads it without the lock.
 */
#include "framework/assets/WorkerPool.h"

#include <exception>

#include <SDL.h>

#include "framework/core/Log.h"

namespace fw {

WorkerPool::WorkerPool(int threads) {
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads; ++i) {
    SDL_Thread* thread = SDL_CreateThread(&WorkerPool::entry, "vedra-worker", this);
    if (!thread) {
      Log::error(str("worker thread cannot start: ", SDL_GetError()));
      continue;
    }
    threads_.push_back(thread);
  }
  if (threads_.empty()) Log::error("no worker threads: jobs run on the calling thread");
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, or a worker between its test and its sleep could miss the wake-up.
    stopping_ = true;
    jobs_.clear();
  }
  cv_.notify_all();
  for (SDL_Thread* thread : threads_) SDL_WaitThread(thread, nullptr);
}

void WorkerPool::run(std::function<void()> job) {
  if (threads_.empty()) {  // slower, but every load still finishes
    job();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

size_t WorkerPool::pending() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

int WorkerPool::entry(void* self) {
  static_cast<WorkerPool*>(self)->work();
  return 0;
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The lock is released by now, so jobs can overlap and may queue others. An exception leaving
    // the thread function would end the program.
    try {
      job();
    } catch (const std::exception& e) {
      Log::error(str("worker job failed: ", e.what()));
    } catch (...) {
      Log::error("worker job failed");
    }
  }
}

}  // namespace fw
