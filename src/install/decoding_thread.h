// A compressed payload decoded on a thread of its own while the run's thread
// writes what it gives: decoded content handed over in a few large buffers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "package/stream_file_decoder.h"

namespace mendkit {

// The thread decodes the plan's files in order and stops at the first that
// fails; it touches no target, reports nothing and raises nothing on its
// own: a failure to read the payload is handed over and raised by next().
class DecodingThread final : private DecodeTarget {
 public:
  static constexpr std::size_t kBuffers = 4;
  static constexpr std::size_t kBufferSize = 1 << 20;

  // Starts decoding file, which stays open for this object's life.
  DecodingThread(platform::File& file, const PayloadPlan& plan);
  // Stops the thread wherever it is, and waits for it.
  ~DecodingThread();
  DecodingThread(const DecodingThread&) = delete;
  DecodingThread& operator=(const DecodingThread&) = delete;

  struct Piece {
    enum class Kind {
      content,   // the next bytes of the current file
      decoded,   // the current file is complete, its size and hash as planned
      damaged,   // the current file cannot be decoded as planned
    };
    Kind kind = Kind::damaged;
    std::span<const std::uint8_t> bytes;  // content: valid until release()
    std::uint32_t blocksRead = 0;         // the file's data blocks decoded so far
    std::size_t buffer = 0;
  };
  // The next piece, waiting for it.
  Piece next();
  // Gives a content piece's buffer back for decoding into.
  void release(const Piece& piece);

 private:
  std::span<std::uint8_t> buffer() override;
  void filled(std::span<const std::uint8_t> content, std::uint32_t blocksRead) override;
  void run() noexcept;
  void post(Piece piece);

  StreamFileDecoder decoder_;
  const std::size_t files_;
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> free_;
  std::deque<Piece> ready_;
  std::size_t current_ = 0;  // the buffer the decoder fills
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: started once everything else exists
};

}  // namespace mendkit
