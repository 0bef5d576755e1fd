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
  return inverse_bw_transform(transformed.data(), out.data(), work.data(), static_cast<saidx_t>(size),
                              static_cast<saidx_t>(primary)) == 0;
}

}  // namespace mendkit::delta
