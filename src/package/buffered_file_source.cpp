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
    if (bufferStart_ == bufferEnd_) {
      const std::size_t wanted = count - done;
      if (wanted >= kBufferSize) {  // a large read goes straight to the caller
        const std::size_t got = file_.read(out + done, wanted);
        done += got;
        position_ += got;
        break;
      }
      bufferStart_ = 0;
      bufferEnd_ = file_.read(buffer_.data(), kBufferSize);
      if (bufferEnd_ == 0) break;
    }
    const std::size_t take = std::min(count - done, bufferEnd_ - bufferStart_);
    std::memcpy(out + done, buffer_.data() + bufferStart_, take);
    bufferStart_ += take;
    done += take;
    position_ += take;
  }
  return done;
}

bool BufferedFileSource::skip(std::uint64_t count) {
  if (count > remaining()) {
    seek_to(length_);
    return false;
  }
  const std::size_t buffered = bufferEnd_ - bufferStart_;
  if (count <= buffered) {
    bufferStart_ += static_cast<std::size_t>(count);
    position_ += count;
  } else {
    seek_to(position_ + count);
  }
  return true;
}

void BufferedFileSource::seek_to(std::uint64_t position) {
  bufferStart_ = bufferEnd_ = 0;
  position_ = file_.seek(static_cast<std::int64_t>(position), platform::SeekFrom::begin);
}

}  // namespace mendkit
