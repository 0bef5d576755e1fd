// The suffix-array diff of one region of the new file against one region of
// the old: approximate matches found through the old region's suffix array.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mendkit::delta {

// One step of a diff, in the files' own offsets: the new bytes from newAt
// on are `add` old bytes from oldAt on plus as many diff bytes, then `copy`
// extra bytes. A region's blocks follow each other without a gap.
struct DiffBlock {
  std::uint64_t newAt = 0;
  std::uint64_t oldAt = 0;
  std::uint64_t add = 0;
  std::uint64_t copy = 0;
};

struct DiffOutput {
  std::vector<DiffBlock> blocks;
  std::vector<std::uint8_t> diff;   // new minus old over each block's add bytes
  std::vector<std::uint8_t> extra;  // each block's copy bytes
};

// The diff bytes of a block, read with the carry chain below: new = old +
// difference as numbers of any width, a byte's carry going into the next.
// A number in old that changed by d (a moved address) then gives the same
// diff bytes whatever its low bytes were, where a plain bytewise difference
// gives two or three patterns (with or without a carry or borrow).
class CarryChain {
 public:
  // The new byte from the old one and its diff byte (signed, -128 to 127).
  std::uint8_t apply(std::uint8_t old, std::uint8_t difference) {
    const int sum = old + static_cast<std::int8_t>(difference) + carry_;
    carry_ = sum >> 8;  // -1, 0 or 1
    return static_cast<std::uint8_t>(sum);
  }
  // Whether no carry is pending: a diff byte of 0 then leaves the old byte.
  bool idle() const { return carry_ == 0; }
  // The diff byte that turns old into now.
  std::uint8_t difference(std::uint8_t old, std::uint8_t now) {
    const auto byte = static_cast<std::uint8_t>(now - old - carry_);
    apply(old, byte);
    return byte;
  }

 private:
  int carry_ = 0;
};

// Appends the diff bytes that turn old into now, a carry chain of its own.
void add_difference(std::span<const std::uint8_t> old, std::span<const std::uint8_t> now,
                    std::vector<std::uint8_t>& out);

// The largest old region one suffix array covers (libdivsufsort's 32-bit
// indexes).
inline constexpr std::uint64_t kLargestDiffRegion = (std::uint64_t{1} << 31) - 1;

// Appends the blocks, diff and extra bytes that make newPart (which starts at
// newBase in the new file) from oldPart (at oldBase in the old file). Throws
// std::bad_alloc when the suffix array's memory is not there.
void diff_region(std::span<const std::uint8_t> oldPart, std::uint64_t oldBase,
                 std::span<const std::uint8_t> newPart, std::uint64_t newBase, DiffOutput& out);

}  // namespace mendkit::delta
