// The flushing workers: a bounded queue of open files, each flushed and
// closed by the first worker free; the first failure is kept for the run.
#include "platform/flush_pool.h"

namespace mendkit::platform {

FlushPool::~FlushPool() {
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
  }
  workArrived_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void FlushPool::add(std::intptr_t file, std::string path) noexcept {
  std::unique_lock lock(mutex_);
  if (workers_.empty()) {
    try {
      for (std::size_t i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { work(); });
    } catch (...) {
      // No thread to be had: this file is flushed here and now.
      if (workers_.empty()) {
        lock.unlock();
        record(flush_and_close(file), std::move(path));
        return;
      }
    }
  }
  workDone_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  try {
    waiting_.emplace_back(file, std::move(path));
  } catch (...) {
    lock.unlock();
    record(flush_and_close(file), {});
    return;
  }
  lock.unlock();
  workArrived_.notify_one();
}

bool FlushPool::idle() noexcept {
  std::unique_lock lock(mutex_);
  return waiting_.empty() && flushing_ == 0;
}

ErrorCode FlushPool::drain(std::string& failedPath) noexcept {
  std::unique_lock lock(mutex_);
  workDone_.wait(lock, [this] { return waiting_.empty() && flushing_ == 0; });
  failedPath = failedPath_;
  return failure_;
}

void FlushPool::work() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    workArrived_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, and nothing left
    const bool wasFull = waiting_.size() == kMostWaiting;
    auto [file, path] = std::move(waiting_.front());
    waiting_.pop_front();
    ++flushing_;
    lock.unlock();
    if (wasFull) workDone_.notify_all();  // room in the queue
    const ErrorCode code = flush_and_close(file);
    if (code != error::kSuccess) record(code, std::move(path));
    lock.lock();
    --flushing_;
    if (waiting_.empty() && flushing_ == 0) workDone_.notify_all();  // drained
  }
}

void FlushPool::record(ErrorCode code, std::string&& path) noexcept {
  if (code == error::kSuccess) return;
  std::unique_lock lock(mutex_);
  if (failure_ != error::kSuccess) return;
  failure_ = code;
  failedPath_ = std::move(path);
}

}  // namespace mendkit::platform
