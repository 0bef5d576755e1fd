// The bounds-checked reads of a PE image and the image held in memory.
#include "pe/image_source.h"

#include <cstring>

namespace mendkit::pe {

std::optional<std::uint16_t> ImageSource::u16(std::uint64_t offset) {
  std::uint8_t bytes[2];
  if (!read(offset, bytes, sizeof bytes)) return std::nullopt;
  // Bytes 34 12 give 0x1234, and a read outside the image gives nothing.
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::optional<std::uint32_t> ImageSource::u32(std::uint64_t offset) {
  std::uint8_t bytes[4];
  if (!read(offset, bytes, sizeof bytes)) return std::nullopt;
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool MemorySource::read(std::uint64_t offset, void* out, std::size_t count) {
  // holds compares without overflow, so an offset near 2^64 fails; a zero-count read at the
  // image's end succeeds without copying.
  if (!Extent{0, bytes_.size()}.holds(offset, count)) return false;
  if (count != 0) std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

}  // namespace mendkit::pe
