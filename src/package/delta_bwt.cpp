// The Burrows-Wheeler blocks of the diff stream, on libdivsufsort.
#include "package/delta_bwt.h"

#include <divsufsort.h>

#include <algorithm>
#include <new>

#include "package/zstd_stream.h"

namespace mendkit::delta {

static_assert(sizeof(saidx_t) == sizeof(std::int32_t));

void put_bwt_blocks(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> transformed;
  std::vector<saidx_t> work;
  for (std::size_t at = 0; at < bytes.size(); at += kBwtBlock) {
    const std::size_t size = std::min(kBwtBlock, bytes.size() - at);
    transformed.resize(size);
    work.resize(size);
    const saidx_t primary = divbwt(bytes.data() + at, transformed.data(), work.data(),
                                   static_cast<saidx_t>(size));
    if (primary < 1) throw std::bad_alloc();
    // Dense diff bytes (a file rebuilt rather than moved) compress better
    // as they are: a quick trial of both decides.
    const auto plain = bytes.subspan(at, size);
    const bool transform = quick_compressed_size(transformed) < quick_compressed_size(plain);
    for (std::size_t n = size; ; n >>= 7) {
      out.push_back(static_cast<std::uint8_t>(n >= 0x80 ? (n & 0x7F) | 0x80 : n));
      if (n < 0x80) break;
    }
    const saidx_t index = transform ? primary : 0;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(index >> (8 * i)));
    if (transform) {
      out.insert(out.end(), transformed.begin(), transformed.end());
    } else {
      out.insert(out.end(), plain.begin(), plain.end());
    }
  }
}

// The transform's last column is `transformed` with the end-of-text marker
// inserted at `primary`; row 0 is the rotation that starts with the marker,
// so its last byte is the text's last. Walking last-to-first from row 0
// gives the text backwards. Written here rather than taken from
// libdivsufsort, whose inverse reads outside its arrays on a damaged block:
// every row number below lies in 0 to size, whatever the bytes are.
bool undo_bwt(std::span<const std::uint8_t> transformed, std::uint32_t primary,
              std::span<std::uint8_t> out, std::span<std::int32_t> work) {
  const std::size_t size = transformed.size();
  if (size == 0 || size > kBwtBlock || primary > size || out.size() < size || work.size() < size) {
    return false;
  }
  if (primary == 0) {
    std::copy(transformed.begin(), transformed.end(), out.begin());
    return true;
  }
  // The row each last-column byte's rotation moves to: 1 (the marker's row
  // comes first) + the bytes smaller than it + the same bytes before it.
  std::int32_t first[256] = {};
  for (const std::uint8_t byte : transformed) ++first[byte];
  std::int32_t rows = 1;
  for (std::int32_t& count : first) {
    const std::int32_t here = count;
    count = rows;
    rows += here;
  }
  for (std::size_t i = 0; i < size; ++i) work[i] = first[transformed[i]]++;
  std::size_t row = 0;
  for (std::size_t left = size; left > 0; --left) {
    if (row == primary) return false;  // the marker before the text's start
    const std::size_t at = row < primary ? row : row - 1;
    out[left - 1] = transformed[at];
    row = static_cast<std::size_t>(work[at]);
  }
  return row == primary;
}

}  // namespace mendkit::delta
