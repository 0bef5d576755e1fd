// The stored layout of a delta: its header, and the control entries that
// say how the new content is made from the old one and two byte streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "package/delta_codec.h"

namespace mendkit::delta {

// The window every frame of a delta declares at most: the decoder refuses
// more, so its memory stays bounded whatever the files' sizes.
inline constexpr int kWindowLog = 23;
// The pieces the decoder reads its stored bytes and the old file in.
inline constexpr std::size_t kPiece = std::size_t{1} << 16;

enum class Method : std::uint8_t {
  suffix = 1,  // suffix-array diff: control, diff and extra streams
  prefix = 2,  // one zstd frame that refers to the whole old file as its prefix
};

// Prefix deltas are made only against old files up to this size: the
// installer holds such an old file whole, beside a window of at most
// 2^kPrefixWindowLog bytes. (Above it zstd -19 over the prefix takes longer
// than the suffix-array diff, and did not win on the files measured.)
inline constexpr std::uint64_t kPrefixLargestOld = std::uint64_t{4} << 20;
inline constexpr int kPrefixWindowLog = 24;

struct Header {
  Method method = Method::suffix;
  std::uint64_t newSize = 0;
  std::uint64_t oldSize = 0;
  // The stored lengths of the streams, in this order after the header;
  // a prefix delta has one, the frame, in `control`.
  std::uint64_t control = 0;
  std::uint64_t diff = 0;
  std::uint64_t extra = 0;
};

inline constexpr std::size_t kSuffixHeaderSize = 48;
inline constexpr std::size_t kPrefixHeaderSize = 24;
inline constexpr std::size_t kSmallestHeaderSize = kPrefixHeaderSize;

std::size_t header_size(Method method);

std::vector<std::uint8_t> write_header(const Header& header);

// The header of a delta of storedSize bytes, checked against the stored
// size and the sizes the caller knows: DeltaError when anything disagrees.
Header read_header(RandomAccessBytes& stored, std::uint64_t oldSize, std::uint64_t newSize);

// One step of a suffix-array delta: `add` bytes of the diff stream added
// to as many old bytes from the old position on (which then moves past
// them), `copy` bytes of the extra stream as they are, then the old
// position moves by `seek`.
struct ControlEntry {
  std::uint64_t add = 0;
  std::uint64_t copy = 0;
  std::int64_t seek = 0;
};

// Appends an entry as three LEB128 numbers, the seek zigzag-coded.
void put_control(std::vector<std::uint8_t>& out, const ControlEntry& entry);

// Reads numbers of at most 10 bytes through `next`, a callable giving one
// byte at a time: DeltaError on a number that does not fit 64 bits.
// The diff stream's bytes are tokens: a byte other than 0 stands for itself;
// 0 and a number n (LEB128, at most 2 bytes) for n + 1 zero bytes. Runs are
// at most kLongestZeroRun long, so a stored byte stands for a bounded number
// of diff bytes. Most diff bytes are 0 (an approximate match agrees on most
// of its bytes), and the tokens compress a sixth smaller than the zeros
// themselves.
inline constexpr std::uint64_t kLongestZeroRun = 16384;
// The most diff bytes one token byte stands for: a 3-byte token for the
// longest run.
inline constexpr std::uint64_t kMostPerTokenByte = (kLongestZeroRun + 2) / 3;

// Appends diff as tokens.
void put_zero_runs(std::span<const std::uint8_t> diff, std::vector<std::uint8_t>& out);

template <typename NextByte>
std::uint64_t get_number(NextByte&& next) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const std::uint8_t byte = next();
    const std::uint64_t bits = byte & 0x7Fu;
    if (shift == 63 && (byte & 0xFEu) != 0) break;
    value |= bits << shift;
    if ((byte & 0x80u) == 0) return value;
  }
  throw DeltaError("delta control number too long");
}

inline std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

}  // namespace mendkit::delta
