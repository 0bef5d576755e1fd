// Files put on disk, or let go, by worker threads: a run that must flush each
// file it replaces (no volume flush offered) goes on writing the next ones
// meanwhile, and flushes that wait together share the file system's journal
// commits; a replaced file closed for the last time frees its blocks there.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_error.h"

namespace mendkit::platform {

class FlushPool {
 public:
  static constexpr std::size_t kWorkers = 4;
  // Files waiting for a worker, at most: each is an open handle.
  static constexpr std::size_t kMostWaiting = 32;

  FlushPool() = default;
  // Waits for every file taken over; a failure not yet drained goes unsaid.
  ~FlushPool();
  FlushPool(const FlushPool&) = delete;
  FlushPool& operator=(const FlushPool&) = delete;

  // Takes over the open file (a handle or descriptor) named path: a worker
  // flushes it and closes it. Waits while kMostWaiting files wait.
  void add(std::intptr_t file, std::string path) noexcept;
  // Takes over an open file that is to be closed and nothing else: a
  // replaced target, whose blocks the system frees at that close (and, on
  // a disk mounted with discard and no journal, discards while the closing
  // thread waits). Waits while kMostWaiting files wait.
  void release(std::intptr_t file) noexcept;
  // Whether no file is waiting or being flushed.
  bool idle() noexcept;
  // Waits until every file taken over is flushed and closed: kSuccess, or
  // the first failure's code, with failedPath naming its file.
  [[nodiscard]] ErrorCode drain(std::string& failedPath) noexcept;

 private:
  struct Entry {
    std::intptr_t file;
    std::string path;
    bool flush;  // else only closed
  };
  void take(Entry&& entry) noexcept;
  void work() noexcept;
  void record(ErrorCode code, std::string&& path) noexcept;

  std::mutex mutex_;
  // Separate waits, so that each change wakes only who needs it: a thread
  // woken for nothing costs server round trips under Wine.
  std::condition_variable workArrived_;  // workers wait: a file, or the end
  std::condition_variable workDone_;     // the run waits: room, or all done
  std::deque<Entry> waiting_;
  std::size_t flushing_ = 0;
  bool stopping_ = false;
  ErrorCode failure_ = error::kSuccess;
  std::string failedPath_;
  std::vector<std::thread> workers_;  // started with the first file
};

// Puts the open file on disk and closes it: the code of a failed flush.
ErrorCode flush_and_close(std::intptr_t file) noexcept;
// Closes the open file.
void close_file(std::intptr_t file) noexcept;

}  // namespace mendkit::platform
