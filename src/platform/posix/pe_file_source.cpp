// Opening a PE image as a file and reading it with every offset checked.
#include "platform/posix/pe_file_source.h"

#include <filesystem>
#include <system_error>

namespace mendkit::platform {

std::unique_ptr<PeFileSource> PeFileSource::open(const std::string& path) {
  std::error_code ignored;
  // Devices and pipes are refused before any open. The error code is discarded, so a missing path
  // simply yields null.
  if (!std::filesystem::is_regular_file(path, ignored)) return nullptr;
  File file;
  if (file.open(path, kReadSharedWithReaders) != error::kSuccess) return nullptr;
  try {
    const std::uint64_t size = file.length();
    if (size > pe::kMaxImageSize) return nullptr;
    return std::unique_ptr<PeFileSource>(new PeFileSource(std::move(file), size));
  } catch (const FileError&) {
    return nullptr;
  }
}

bool PeFileSource::read(std::uint64_t offset, void* out, std::size_t count) {
  // Ranges past size_ are refused before seeking. A read that returns fewer than count bytes also
  // fails.
  if (!pe::Extent{0, size_}.holds(offset, count)) return false;
  try {
    file_.seek(static_cast<std::int64_t>(offset), SeekFrom::begin);
    return file_.read(out, count) == count;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace mendkit::platform
