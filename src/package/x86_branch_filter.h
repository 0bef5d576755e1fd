// PLACEHOLDER until the branch filter lands: the identity filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace mendkit {

class X86BranchEncoder {
 public:
  std::size_t encode(std::span<std::uint8_t> bytes, bool) { return bytes.size(); }
};
class X86BranchDecoder {
 public:
  std::size_t decode(std::span<std::uint8_t> bytes, bool) { return bytes.size(); }
};
inline bool x86_filter_pays(std::span<const std::uint8_t>,
                            const std::function<std::size_t(std::span<const std::uint8_t>)>&) {
  return false;
}

}  // namespace mendkit
