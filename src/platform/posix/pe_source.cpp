/*
 * Gives every ImageSource little-endian u16 and u32 reads built on its own read, and defines two
 * sources: MemorySource over bytes held in memory, and FileSource over a regular file of at most
 * kMaxImageSize bytes opened shared with other readers. Both sources check each requested range
 * against their size before copying or seeking, so a read that runs past the end returns false.
 */
#include "platform/posix/pe_source.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace mendkit::platform::pe {

namespace {

bool inside(std::uint64_t size, std::uint64_t offset, std::uint64_t count) {
  // Written as a subtraction so that offset + count cannot overflow. With size 10, offset 8 and
  // count 3, the check 3 <= 2 fails.
  return offset <= size && count <= size - offset;
}

}  // namespace

std::optional<std::uint16_t> ImageSource::u16(std::uint64_t offset) {
  std::uint8_t bytes[2];
  if (!read(offset, bytes, sizeof bytes)) return std::nullopt;
  // Bytes are little-endian: {0x34, 0x12} gives 0x1234.
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::optional<std::uint32_t> ImageSource::u32(std::uint64_t offset) {
  std::uint8_t bytes[4];
  if (!read(offset, bytes, sizeof bytes)) return std::nullopt;
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool MemorySource::read(std::uint64_t offset, void* out, std::size_t count) {
  if (!inside(bytes_.size(), offset, count)) return false;
  // An empty read succeeds without calling memcpy.
  if (count != 0) std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

std::unique_ptr<FileSource> FileSource::open(const std::string& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return nullptr;
  File file;
  if (file.open(path, kReadSharedWithReaders) != error::kSuccess) return nullptr;
  try {
    const std::uint64_t size = file.length();
    if (size > kMaxImageSize) return nullptr;
    return std::unique_ptr<FileSource>(new FileSource(std::move(file), size));
  } catch (const FileError&) {
    return nullptr;
  }
}

bool FileSource::read(std::uint64_t offset, void* out, std::size_t count) {
  if (!inside(size_, offset, count)) return false;
  try {
    file_.seek(static_cast<std::int64_t>(offset), SeekFrom::begin);
    return file_.read(out, count) == count;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace mendkit::platform::pe
