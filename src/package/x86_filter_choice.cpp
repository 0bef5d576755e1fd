// Whether the packer runs a file through the x86 branch filter: the PE header test and the trial.
#include "package/x86_filter_choice.h"

#include <algorithm>
#include <vector>

#include "package/x86_branch_filter.h"

namespace mendkit {
namespace {

// Reads size bytes starting at at as a little-endian number, last byte first, so bytes 4C 01 give
// 0x014C; the caller checks that they lie inside bytes.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

constexpr std::uint32_t kMachineI386 = 0x014C;
constexpr std::uint32_t kMachineAmd64 = 0x8664;
constexpr std::size_t kPeOffsetField = 0x3C;

}  // namespace

bool looks_like_x86_image(std::span<const std::uint8_t> head) {
  if (head.size() < kPeOffsetField + 4 || head[0] != 'M' || head[1] != 'Z') return false;
  const std::uint32_t pe = little_endian(head, kPeOffsetField, 4);
  // "PE\0\0" and the 2-byte machine field right after it.
  if (pe > head.size() || head.size() - pe < 6) return false;
  if (little_endian(head, pe, 4) != 0x00004550) return false;
  const std::uint32_t machine = little_endian(head, pe + 4, 2);
  return machine == kMachineI386 || machine == kMachineAmd64;
}

bool x86_filter_shrinks(std::span<const std::uint8_t> sample, const CompressedSizeOf& compressed_size) {
  // The filter runs on a copy, so sample stays as it is for the size it is compared with.
  std::vector<std::uint8_t> filtered(sample.begin(), sample.end());
  x86_encode_branches(filtered);
  // Equal sizes count as no gain, so the file is left unfiltered.
  return compressed_size(filtered) < compressed_size(sample);
}

bool should_filter_x86(std::span<const std::uint8_t> file, const CompressedSizeOf& compressed_size) {
  // Only the first 4096 bytes are tested, so an image whose PE header lies further in is not
  // filtered.
  if (!looks_like_x86_image(file.first(std::min(file.size(), kX86ImageHeadSize)))) return false;
  // Without a compressor, the header test alone decides.
  if (!compressed_size) return true;
  // The trial weighs at most the file's first MiB.
  return x86_filter_shrinks(file.first(std::min(file.size(), kX86TrialSampleSize)), compressed_size);
}

}  // namespace mendkit
