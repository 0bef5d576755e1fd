// A file's data blocks compressed on worker threads while the packer's own
// thread reads the file and writes the finished blocks in payload order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace mendkit {

class BlockDeflater;

// The workers only compress: they touch no file, report nothing and raise
// nothing. Everything else (reading the file, writing the payload, status
// lines, pauses, file errors) stays on the thread that owns this object.
// Memory is bounded by kSlots blocks in flight, whatever the file's size.
class BlockCompression {
 public:
  static constexpr std::size_t kSlots = 16;
  static constexpr unsigned kWorkers = 2;  // one per core of the machines it runs on

  // Called in payload order with each finished block: its bytes as they
  // are to be stored, and whether they are the compressed form.
  using BlockWriter = std::function<void(std::span<const std::uint8_t> stored, bool compressed)>;

  explicit BlockCompression(int level);
  // Stops the workers, also when a file error ended the file midway.
  ~BlockCompression();
  BlockCompression(const BlockCompression&) = delete;
  BlockCompression& operator=(const BlockCompression&) = delete;

  // The next block has no dictionary: it is a file's first.
  void start_file() { previousLength_ = 0; }
  // Room for the next block (kDataBlockSize bytes). When every slot is in
  // flight, the oldest is first waited for and handed to write.
  std::span<std::uint8_t> next_block(const BlockWriter& write);
  // Queues the block just read into that room: its first count bytes,
  // with the block before it of the same file as dictionary.
  void submit(std::size_t count);
  // Hands every queued block to write, in order, waiting as needed.
  void finish_file(const BlockWriter& write);

 private:
  struct Slot;
  void work(std::stop_token stop, BlockDeflater& deflater);
  void write_oldest(const BlockWriter& write);
  Slot& slot(std::uint64_t sequence) { return *slots_[sequence % kSlots]; }

  std::vector<std::unique_ptr<Slot>> slots_;
  std::mutex mutex_;
  std::condition_variable_any queued_;  // a block waits for a worker
  std::condition_variable done_;        // a worker finished a block
  std::uint64_t submitted_ = 0;  // blocks queued so far
  std::uint64_t taken_ = 0;      // blocks a worker has taken
  std::uint64_t written_ = 0;    // blocks handed to a writer
  std::size_t previousLength_ = 0;
  std::vector<std::unique_ptr<BlockDeflater>> deflaters_;  // one per worker
  std::vector<std::jthread> workers_;  // last: stopped and joined first
};

}  // namespace mendkit
