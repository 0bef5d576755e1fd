#include "package/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace mendkit {

void MemorySink::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + count);
}

std::size_t MemorySource::read(void* buffer, std::size_t count) {
  const std::size_t take = std::min(count, bytes_.size() - position_);
  if (take > 0) std::memcpy(buffer, bytes_.data() + position_, take);
  position_ += take;
  return take;
}

std::uint64_t FileSource::remaining() {
  const std::uint64_t length = file_.length();
  const std::uint64_t position = file_.position();
  return position < length ? length - position : 0;
}

}  // namespace mendkit
