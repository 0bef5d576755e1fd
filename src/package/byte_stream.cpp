// Byte sinks and sources: memory, the open file, and buffered file writing.
#include "package/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace mendkit {

void MemorySink::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + count);
}

void MemorySink::overwrite(std::uint64_t at, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The range at to at+count must already have been written: overwrite never grows the vector.
  std::copy(bytes, bytes + count, bytes_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::size_t MemorySource::read(void* buffer, std::size_t count) {
  // position_ never passes the end, so the subtraction cannot wrap; at the end take is 0 and
  // nothing is copied.
  const std::size_t take = std::min(count, bytes_.size() - position_);
  if (take > 0) std::memcpy(buffer, bytes_.data() + position_, take);
  position_ += take;
  return take;
}

// This default skip reads and discards through a 4096-byte scratch buffer, so a source needs only
// read; a short read means the end was reached.
bool ByteSource::skip(std::uint64_t count) {
  std::uint8_t scratch[4096];
  while (count > 0) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch));
    if (read(scratch, take) != take) return false;
    count -= take;
  }
  return true;
}

bool MemorySource::skip(std::uint64_t count) {
  if (count > remaining()) {
    // A skip past the end still moves to the end, as the base contract requires.
    position_ = bytes_.size();
    return false;
  }
  position_ += static_cast<std::size_t>(count);
  return true;
}

// start_ maps sink offsets to file positions for overwrite.
BufferedFileSink::BufferedFileSink(platform::File& file) : file_(file), start_(file.position()) {
  buffer_.reserve(kBufferSize);
}

void BufferedFileSink::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // A write that would overflow the buffer flushes it first, which keeps the bytes in order; one
  // of kBufferSize or more then goes straight to the file uncopied. Example: with 200 KiB held, a
  // 100 KiB write flushes the 200 KiB and is then held.
  if (buffer_.size() + count > kBufferSize) flush();
  if (count >= kBufferSize) {
    file_.write(bytes, count);
    flushed_ += count;
    return;
  }
  buffer_.insert(buffer_.end(), bytes, bytes + count);
}

void BufferedFileSink::flush() {
  if (buffer_.empty()) return;
  // Emptied first: after a refusal the same bytes are not offered again.
  std::vector<std::uint8_t> pending;
  pending.reserve(kBufferSize);
  pending.swap(buffer_);
  flushed_ += pending.size();
  file_.write(pending.data(), pending.size());
}

void BufferedFileSink::overwrite(std::uint64_t at, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // at-flushed_ indexes the held bytes.
  if (at >= flushed_) {
    std::copy(bytes, bytes + count, buffer_.begin() + static_cast<std::ptrdiff_t>(at - flushed_));
    return;
  }
  // Flushing first puts every byte in the file, so end is the sink's true end, and the file is
  // returned there after the positioned write.
  flush();
  const std::uint64_t end = file_.position();
  file_.seek(static_cast<std::int64_t>(start_ + at), platform::SeekFrom::begin);
  file_.write(bytes, count);
  file_.seek(static_cast<std::int64_t>(end), platform::SeekFrom::begin);
}

std::uint64_t FileSource::remaining() {
  const std::uint64_t length = file_.length();
  const std::uint64_t position = file_.position();
  // A position past the length gives 0 rather than a wrapped value.
  return position < length ? length - position : 0;
}

}  // namespace mendkit
