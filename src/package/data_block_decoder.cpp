// Checking and inflating data blocks one at a time, two block buffers
// taking turns as the block read and its successor's dictionary.
#include "package/data_block_decoder.h"

#include <utility>

namespace mendkit {

// A file's last block may be short but never empty; every other block must be exactly full.
bool block_size_fits(std::uint32_t size, bool lastOfFile) {
  return lastOfFile ? size >= 1 && size <= kDataBlockSize : size == kDataBlockSize;
}

DataBlockDecoder::DataBlockDecoder()
    : current_(kDataBlockSize), previous_(kDataBlockSize) {
  stored_.reserve(kDataBlockSize);
}

std::optional<std::span<const std::uint8_t>> DataBlockDecoder::read(ByteSource& source,
                                                                    DataBlockLength length,
                                                                    bool lastOfFile) {
  // This check runs before any byte is read, so an oversized length field allocates nothing.
  if (length.stored > kDataBlockSize) return std::nullopt;
  std::uint32_t size = length.stored;
  if (length.compressed) {
    stored_.resize(length.stored);
    if (source.read(stored_.data(), stored_.size()) != stored_.size()) return std::nullopt;
    // The dictionary is the first previousLength_ bytes of the block before. After start_file that
    // is 0 bytes, so a file's first block has none. The output goes to current_, which holds
    // kDataBlockSize bytes.
    const auto inflated = inflater_.inflate(
        stored_, std::span(previous_.data(), previousLength_), current_);
    if (!inflated) return std::nullopt;
    size = *inflated;
  } else if (source.read(current_.data(), size) != size) {
    return std::nullopt;
  }
  // This also checks the inflated size, not just the stored one.
  if (!block_size_fits(size, lastOfFile)) return std::nullopt;
  // The block just read becomes previous_, the next call's dictionary. current_ takes the older
  // buffer to overwrite. A failed read skips this, leaving the dictionary as it was.
  std::swap(current_, previous_);
  previousLength_ = size;
  return std::span<const std::uint8_t>(previous_.data(), size);
}

}  // namespace mendkit
