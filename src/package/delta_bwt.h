// The diff stream's last stage before zstd: its tokens in blocks through the
// Burrows-Wheeler transform (libdivsufsort), which sorts each byte by what
// follows it, so the changed bytes of moved addresses, scattered among zero
// runs, line up for zstd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mendkit::delta {

// A block holds at most this many bytes: the decoder's block and its
// inverse take 6 bytes per byte of it.
inline constexpr std::size_t kBwtBlock = std::size_t{1} << 20;

// Appends bytes as blocks of at most kBwtBlock: each a LEB128 length n
// (1 to kBwtBlock), the 4-byte primary index (1 to n), then the n
// transformed bytes; or index 0 and the n bytes as they are, for a block
// that a quick trial compresses smaller untransformed. Nothing for no bytes.
void put_bwt_blocks(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

// The block's bytes from its transform (or as they are for index 0): false
// when the primary index is not one a transform of this many bytes can have. work holds at least
// transformed.size() numbers, out at least as many bytes.
bool undo_bwt(std::span<const std::uint8_t> transformed, std::uint32_t primary,
              std::span<std::uint8_t> out, std::span<std::int32_t> work);

}  // namespace mendkit::delta
