// The open payload file read through one bounded buffer, so that small reads
// come from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/byte_stream.h"
#include "platform/file.h"

namespace mendkit {

// Small reads (the 4-byte lengths, names, counts) are served from the
// buffer, so the installer makes one read call per buffer's worth of payload
// however small its blocks are. Reads are positional: moving ahead or back
// costs no system call.
class BufferedFileSource final : public ByteSource {
 public:
  static constexpr std::size_t kBufferSize = 256 * 1024;

  // Reads from the file's current position. The file's length is taken once:
  // the payload is read with writers refused, so it cannot change meanwhile.
  explicit BufferedFileSource(platform::File& file);

  std::size_t read(void* buffer, std::size_t count) override;
  std::uint64_t remaining() override { return length_ - position_; }

  // Moves ahead without reading: no system call.
  bool skip(std::uint64_t count) override;
  // The position in the file, and a return to one seen before.
  std::uint64_t position() const { return position_; }
  void seek_to(std::uint64_t position);

  // How much one refill reads (at most kBufferSize). A walk that skips most
  // bytes reads little at a time, so it does not copy what it skips.
  void set_read_ahead(std::size_t bytes);

 private:
  platform::File& file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t readAhead_ = kBufferSize;
  std::uint64_t bufferPosition_ = 0;  // file position of buffer_[0]
  std::size_t bufferEnd_ = 0;         // bytes held in buffer_
  std::uint64_t position_ = 0;        // file position of the next byte to hand out
  std::uint64_t length_ = 0;
};

}  // namespace mendkit
