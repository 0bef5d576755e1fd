// Bytes held in memory as RandomAccessBytes.
#include "package/delta_codec.h"

#include <cstring>

namespace mendkit {

bool MemoryBytes::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

}  // namespace mendkit
