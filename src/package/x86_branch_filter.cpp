// The x86 branch-target filter: the scan for CALL bytes, the conversion of their displacements, and
// the few bytes a chunk's end holds back.
#include "package/x86_branch_filter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mendkit {
namespace {

static_assert(std::endian::native == std::endian::little, "the word scan reads bytes little-endian");

constexpr std::uint8_t kCall = 0xE8;
constexpr std::size_t kCallSize = 5;  // E8 and its 32-bit displacement

// The index of the first CALL byte at or after from, or size. Eight bytes a step: a byte equal to
// 0xE8 turns zero after the xor, and the lowest flagged byte of (x - 1s) & ~x & 0x80s is the first
// zero byte (flags above it may be false, never below).
std::size_t find_call(const std::uint8_t* data, std::size_t from, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  constexpr std::uint64_t kCalls = kOnes * kCall;
  std::size_t i = from;
  for (; i + 16 <= size; i += 16) {
    std::uint64_t a, b;
    std::memcpy(&a, data + i, 8);
    std::memcpy(&b, data + i + 8, 8);
    a ^= kCalls;
    b ^= kCalls;
    const std::uint64_t za = (a - kOnes) & ~a & kHighs;
    const std::uint64_t zb = (b - kOnes) & ~b & kHighs;
    if (za != 0) return i + static_cast<std::size_t>(std::countr_zero(za) / 8);
    if (zb != 0) return i + 8 + static_cast<std::size_t>(std::countr_zero(zb) / 8);
  }
  for (; i < size; ++i) {
    if (data[i] == kCall) break;
  }
  return i;
}

// Converts every CALL of data whose displacement lies wholly inside it; data[0] is the byte at file
// offset `offset` and is not part of an earlier displacement. Returns the index of the first CALL
// whose displacement runs past the end (its bytes untouched), or size when there is none: every
// byte before that index is final.
template <X86BranchDirection kDirection>
std::size_t convert_calls(std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  std::size_t i = find_call(data, 0, size);
  while (i + kCallSize <= size) {
    std::uint8_t* displacement = data + i + 1;
    const std::uint8_t top = displacement[3];
    if (top == 0x00 || top == 0xFF) {
      std::uint32_t value;
      std::memcpy(&value, displacement, 4);
      // Only the low 25 bits matter, so a file past 4 GiB wraps the same way on both sides.
      const auto next = static_cast<std::uint32_t>(offset + i + kCallSize);
      value = kDirection == X86BranchDirection::encode ? value + next : value - next;
      // Back into [-2^24, 2^24): bit 24 spread over the top byte.
      value = ((value & 0x01FFFFFFu) ^ 0x01000000u) - 0x01000000u;
      std::memcpy(displacement, &value, 4);
    }
    i = find_call(data, i + kCallSize, size);
  }
  return i;
}

std::size_t convert(X86BranchDirection direction, std::uint8_t* data, std::size_t size,
                    std::uint64_t offset) {
  return direction == X86BranchDirection::encode
             ? convert_calls<X86BranchDirection::encode>(data, size, offset)
             : convert_calls<X86BranchDirection::decode>(data, size, offset);
}

}  // namespace

X86FinalBytes X86BranchFilter::process(std::span<std::uint8_t> chunk) {
  X86FinalBytes final;
  if (chunk.empty()) {  // nothing new can be final
    final.chunk = chunk;
    return final;
  }
  std::size_t start = 0;  // where the chunk's own scan begins
  if (heldCount_ > 0) {
    // The held CALL and up to four bytes of the chunk complete it whenever the chunk has four.
    std::uint8_t window[2 * kHeld];
    const std::size_t taken = std::min(kHeld, chunk.size());
    std::memcpy(window, held_, heldCount_);
    std::memcpy(window + heldCount_, chunk.data(), taken);
    const std::size_t done = convert(direction_, window, heldCount_ + taken, position_);
    std::memcpy(chunk.data(), window + heldCount_, taken);
    const std::size_t released = std::min(done, heldCount_);
    std::memcpy(carried_, window, released);
    final.carried = {carried_, released};
    position_ += done;
    if (done < heldCount_) {
      // A chunk of fewer than four bytes that still leaves the CALL open: keep it all.
      heldCount_ = heldCount_ + taken - done;
      std::memcpy(held_, window + done, heldCount_);
      final.chunk = chunk.first(0);
      return final;
    }
    start = done - heldCount_;
    heldCount_ = 0;
  }
  const std::size_t end =
      start + convert(direction_, chunk.data() + start, chunk.size() - start, position_);
  position_ += end - start;
  heldCount_ = chunk.size() - end;
  std::memcpy(held_, chunk.data() + end, heldCount_);
  final.chunk = chunk.first(end);
  return final;
}

std::span<const std::uint8_t> X86BranchFilter::finish() {
  std::memcpy(carried_, held_, heldCount_);
  const std::span<const std::uint8_t> tail{carried_, heldCount_};
  heldCount_ = 0;
  position_ = 0;
  return tail;
}

void x86_encode_branches(std::span<std::uint8_t> file) {
  convert(X86BranchDirection::encode, file.data(), file.size(), 0);
}

void x86_decode_branches(std::span<std::uint8_t> file) {
  convert(X86BranchDirection::decode, file.data(), file.size(), 0);
}

}  // namespace mendkit
