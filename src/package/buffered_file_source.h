// The open payload file read through one bounded window of it mapped into
// memory (or, where it cannot be mapped, one buffer), so that small reads
// come from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "package/byte_stream.h"
#include "platform/file.h"
#include "platform/file_window.h"

namespace mendkit {

// Small reads (the 4-byte lengths, names, counts) are served from memory,
// so the installer makes one system call per window's worth of payload
// however small its blocks are, and copies no byte it skips. Reads are
// positional: moving ahead or back costs no system call.
class BufferedFileSource final : public ByteSource {
 public:
  static constexpr std::size_t kBufferSize = 256 * 1024;

  // Reads from the file's current position. The file's length is taken once:
  // the payload is read with writers refused, so it cannot change meanwhile.
  explicit BufferedFileSource(platform::File& file);

  std::size_t read(void* buffer, std::size_t count) override;
  std::uint64_t remaining() override { return length_ - position_; }

  // Up to count bytes at the position, in place (no copy), and moves past
  // them: at least one byte unless the file ends here. Valid until the next
  // call on this source.
  std::span<const std::uint8_t> view(std::size_t count);

  // Moves ahead without reading: no system call.
  bool skip(std::uint64_t count) override;
  // The position in the file, and a return to one seen before.
  std::uint64_t position() const { return position_; }
  void seek_to(std::uint64_t position);

  // How much one refill reads (at most kBufferSize) where the file is read
  // rather than mapped. A walk that skips most bytes reads little at a time,
  // so it does not copy what it skips.
  void set_read_ahead(std::size_t bytes);

 private:
  // Makes the bytes at position_ available; false at the end of the file.
  bool refill();

  platform::File& file_;
  platform::FileWindow window_;      // the file mapped, a window at a time
  std::vector<std::uint8_t> buffer_;  // where it cannot be mapped
  std::size_t readAhead_ = kBufferSize;
  const std::uint8_t* held_ = nullptr;  // the bytes at hand: window or buffer
  std::uint64_t heldPosition_ = 0;      // file position of held_[0]
  std::size_t heldSize_ = 0;            // bytes at hand
  std::uint64_t position_ = 0;          // file position of the next byte to hand out
  std::uint64_t length_ = 0;
};

}  // namespace mendkit
