// Reading files and delta records at an offset, piece by piece.
#include "package/file_bytes.h"

#include <algorithm>

#include "package/buffered_file_source.h"
#include "package/patch_format.h"

namespace mendkit {

bool FileBytes::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  // The bounds are compared without overflow, offset first. A read outside the file, or a short
  // read, gives false.
  if (offset > size_ || out.size() > size_ - offset) return false;
  return file_.read_at(offset, out.data(), out.size()) == out.size();
}

// Stored bytes lie in blocks of kDataBlockSize, each after 4 other bytes. For example, offset
// kDataBlockSize + 10 is block 1, byte 10, found at dataStart + (4 + kDataBlockSize) + 4 + 10.
bool RecordBytes::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > file_.storedBytes || out.size() > file_.storedBytes - offset) return false;
  while (!out.empty()) {
    const std::uint64_t block = offset / kDataBlockSize;
    const std::uint64_t within = offset % kDataBlockSize;
    // Each read stops at its block's end, so the next block's 4 leading bytes are never copied
    // into out.
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), kDataBlockSize - within));
    source_.seek_to(file_.dataStart + block * (4 + kDataBlockSize) + 4 + within);
    if (source_.read(out.data(), take) != take) return false;
    out = out.subspan(take);
    offset += take;
  }
  return true;
}

// Hashes the file from its start in buffer-sized pieces until a read returns no bytes.
ContentHash file_content_hash(platform::File& file, std::vector<std::uint8_t>& buffer) {
  ContentHasher hasher;
  for (std::uint64_t at = 0;;) {
    const std::size_t got = file.read_at(at, buffer.data(), buffer.size());
    if (got == 0) break;
    hasher.update(std::span(buffer.data(), got));
    at += got;
  }
  return hasher.digest();
}

}  // namespace mendkit
