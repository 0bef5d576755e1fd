// Whether the packer runs a file through the x86 branch filter: decided before the file is
// compressed, from its first bytes and, where asked, a trial on a sample of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace mendkit {

// How many leading bytes of a file looks_like_x86_image needs at most.
inline constexpr std::size_t kX86ImageHeadSize = 4096;

// True when head (a file's first bytes) starts as a PE image for i386 or AMD64: "MZ", a PE header
// at the offset the DOS header gives, lying inside head, with one of those two machine codes.
bool looks_like_x86_image(std::span<const std::uint8_t> head);

// The size the caller's compressor makes of some bytes (for the trial; the packer's compressor).
using CompressedSizeOf = std::function<std::size_t(std::span<const std::uint8_t>)>;

// How much of a file the trial compresses each way.
inline constexpr std::size_t kX86TrialSampleSize = 1u << 20;

// The trial: true when sample, filtered, compresses smaller than as it is. sample is a copy of up to
// kX86TrialSampleSize bytes of the file from its start (the filter's offsets are the file's).
bool x86_filter_shrinks(std::span<const std::uint8_t> sample, const CompressedSizeOf& compressed_size);

// The packer's decision for a whole file in memory: only x86 images, and of those, when
// compressed_size is given, only those whose trial shrinks.
bool should_filter_x86(std::span<const std::uint8_t> file, const CompressedSizeOf& compressed_size);

}  // namespace mendkit
