// The flushing workers: a bounded queue of open files, each flushed and
// closed (or only closed) by the first worker free; the first failure is
// kept for the run.
#include "platform/flush_pool.h"

#include <utility>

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
  take({file, std::move(path), true});
}

void FlushPool::release(std::intptr_t file) noexcept { take({file, {}, false}); }

namespace {

ErrorCode finish_entry(std::intptr_t file, bool flush) noexcept {
  if (flush) return flush_and_close(file);
  close_file(file);
  return error::kSuccess;
}

}  // namespace

void FlushPool::take(Entry&& entry) noexcept {
  std::unique_lock lock(mutex_);
  if (workers_.empty()) {
    try {
      for (std::size_t i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { work(); });
    } catch (...) {
      // No thread to be had: this file is finished here and now.
      if (workers_.empty()) {
        lock.unlock();
        record(finish_entry(entry.file, entry.flush), std::move(entry.path));
        return;
      }
    }
  }
  workDone_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  try {
    waiting_.push_back(std::move(entry));
  } catch (...) {
    lock.unlock();
    record(finish_entry(entry.file, entry.flush), {});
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
    Entry entry = std::move(waiting_.front());
    waiting_.pop_front();
    ++flushing_;
    lock.unlock();
    if (wasFull) workDone_.notify_all();  // room in the queue
    const ErrorCode code = finish_entry(entry.file, entry.flush);
    if (code != error::kSuccess) record(code, std::move(entry.path));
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
