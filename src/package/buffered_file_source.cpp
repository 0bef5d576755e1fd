// Serving reads from the buffer, refilling it, and passing large reads
// straight to the file.
#include "package/buffered_file_source.h"

#include <algorithm>
#include <cstring>

namespace mendkit {

BufferedFileSource::BufferedFileSource(platform::File& file)
    : file_(file), buffer_(kBufferSize), position_(file.position()), length_(file.length()) {
  if (length_ < position_) length_ = position_;
}

std::size_t BufferedFileSource::read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const bool buffered =
        position_ >= bufferPosition_ && position_ < bufferPosition_ + bufferEnd_;
    if (!buffered) {
      const std::size_t wanted = count - done;
      if (wanted >= readAhead_) {  // a large read goes straight to the caller
        const std::size_t got = file_.read_at(position_, out + done, wanted);
        done += got;
        position_ += got;
        break;
      }
      bufferPosition_ = position_;
      bufferEnd_ = file_.read_at(position_, buffer_.data(), readAhead_);
      if (bufferEnd_ == 0) break;
    }
    const auto offset = static_cast<std::size_t>(position_ - bufferPosition_);
    const std::size_t take = std::min(count - done, bufferEnd_ - offset);
    std::memcpy(out + done, buffer_.data() + offset, take);
    done += take;
    position_ += take;
  }
  return done;
}

bool BufferedFileSource::skip(std::uint64_t count) {
  if (count > remaining()) {
    position_ = length_;
    return false;
  }
  position_ += count;
  return true;
}

void BufferedFileSource::seek_to(std::uint64_t position) { position_ = std::min(position, length_); }

void BufferedFileSource::set_read_ahead(std::size_t bytes) {
  readAhead_ = std::clamp<std::size_t>(bytes, 1, kBufferSize);
}

}  // namespace mendkit
