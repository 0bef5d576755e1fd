// The slots, the workers' loop and the in-order hand-over of finished blocks.
#include "package/block_compression.h"

#include <algorithm>

#include "package/block_codec.h"
#include "package/patch_format.h"

namespace mendkit {

struct BlockCompression::Slot {
  std::vector<std::uint8_t> raw = std::vector<std::uint8_t>(kDataBlockSize);
  std::vector<std::uint8_t> dictionary = std::vector<std::uint8_t>(kDataBlockSize);
  std::vector<std::uint8_t> compressed = std::vector<std::uint8_t>(kDataBlockSize);
  std::size_t rawLength = 0;
  std::size_t dictionaryLength = 0;
  bool smaller = false;  // the compressed form is the one to store
  bool done = false;
};

BlockCompression::BlockCompression(int level) {
  for (std::size_t i = 0; i < kSlots; ++i) slots_.push_back(std::make_unique<Slot>());
  // The streams are made here, where a failure to get their memory can be
  // raised; a worker's loop cannot fail.
  for (unsigned i = 0; i < kWorkers; ++i) deflaters_.push_back(std::make_unique<BlockDeflater>(level));
  for (unsigned i = 0; i < kWorkers; ++i) {
    workers_.emplace_back([this, i](std::stop_token stop) { work(stop, *deflaters_[i]); });
  }
}

BlockCompression::~BlockCompression() {
  for (auto& worker : workers_) worker.request_stop();
  queued_.notify_all();
  workers_.clear();  // joins
}

void BlockCompression::work(std::stop_token stop, BlockDeflater& deflater) {
  std::unique_lock lock(mutex_);
  while (queued_.wait(lock, stop, [this] { return taken_ < submitted_; })) {
    Slot& block = slot(taken_++);
    lock.unlock();
    block.smaller = deflater.compress(std::span(block.raw.data(), block.rawLength),
                                      std::span(block.dictionary.data(), block.dictionaryLength),
                                      block.compressed);
    lock.lock();
    block.done = true;
    done_.notify_all();
  }
}

std::span<std::uint8_t> BlockCompression::next_block(const BlockWriter& write) {
  if (submitted_ - written_ == kSlots) write_oldest(write);
  return slot(submitted_).raw;
}

void BlockCompression::submit(std::size_t count) {
  Slot& block = slot(submitted_);
  block.rawLength = count;
  // The block before lies in the slot filled last, which nothing reuses
  // before this one is written.
  block.dictionaryLength = previousLength_;
  if (previousLength_ > 0) {
    const Slot& previous = slot(submitted_ - 1);
    std::copy_n(previous.raw.begin(), previousLength_, block.dictionary.begin());
  }
  previousLength_ = count;
  {
    std::lock_guard lock(mutex_);
    block.done = false;
    ++submitted_;
  }
  queued_.notify_one();
}

void BlockCompression::finish_file(const BlockWriter& write) {
  while (written_ < submitted_) write_oldest(write);
}

void BlockCompression::write_oldest(const BlockWriter& write) {
  Slot& block = slot(written_);
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&block] { return block.done; });
  }
  // Counted before the writer runs: a writer that raises leaves the slot free.
  ++written_;
  if (block.smaller) {
    write(block.compressed, true);
  } else {
    write(std::span<const std::uint8_t>(block.raw.data(), block.rawLength), false);
  }
}

}  // namespace mendkit
