// Serving reads from the mapped window (or the buffer), moving it along, and
// passing large reads of an unmapped file straight to the caller.
#include "package/buffered_file_source.h"

#include <algorithm>
#include <cstring>

namespace mendkit {

BufferedFileSource::BufferedFileSource(platform::File& file)
    : file_(file), position_(file.position()), length_(file.length()) {
  if (length_ < position_) length_ = position_;
  if (!window_.open(file, length_)) buffer_.resize(kBufferSize);
}

bool BufferedFileSource::refill() {
  if (window_.is_open() && window_.show(position_, platform::FileWindow::kPreferredSize)) {
    held_ = window_.data();
    heldSize_ = window_.size();
  } else {
    // Read instead: the file cannot be mapped, or this view was refused.
    if (buffer_.empty()) buffer_.resize(kBufferSize);
    held_ = buffer_.data();
    heldSize_ = file_.read_at(position_, buffer_.data(), readAhead_);
  }
  heldPosition_ = position_;
  return heldSize_ > 0;
}

std::size_t BufferedFileSource::read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const bool atHand = position_ >= heldPosition_ && position_ < heldPosition_ + heldSize_;
    if (!atHand) {
      const std::size_t wanted = count - done;
      if (!window_.is_open() && wanted >= readAhead_) {
        // A large read of an unmapped file goes straight to the caller.
        const std::size_t got = file_.read_at(position_, out + done, wanted);
        done += got;
        position_ += got;
        break;
      }
      if (!refill()) break;
    }
    const auto offset = static_cast<std::size_t>(position_ - heldPosition_);
    const std::size_t take = std::min(count - done, heldSize_ - offset);
    std::memcpy(out + done, held_ + offset, take);
    done += take;
    position_ += take;
  }
  return done;
}

std::span<const std::uint8_t> BufferedFileSource::view(std::size_t count) {
  const bool atHand = position_ >= heldPosition_ && position_ < heldPosition_ + heldSize_;
  if (count == 0 || (!atHand && !refill())) return {};
  const auto offset = static_cast<std::size_t>(position_ - heldPosition_);
  const std::size_t take = std::min(count, heldSize_ - offset);
  position_ += take;
  return {held_ + offset, take};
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
