// File windows on Windows: one read-only mapping object for the file, and a
// view of it at a time, placed on the allocation granularity.
#include "platform/file_window.h"

#include <windows.h>

#include <algorithm>

namespace mendkit::platform {

FileWindow::~FileWindow() { close(); }

bool FileWindow::open(const File& file, std::uint64_t length) noexcept {
  close();
  // A closed file or a length of 0 is refused before any mapping is made.
  if (!file.is_open() || length == 0) return false;
  // Sizes of 0 map the whole file as it is now; length_ is the bound that show keeps to.
  const HANDLE mapping = CreateFileMappingW(reinterpret_cast<HANDLE>(file.handle()), nullptr,
                                            PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return false;
  // file_ records the File's handle without owning it; close only resets it to -1.
  file_ = file.handle();
  mapping_ = reinterpret_cast<std::intptr_t>(mapping);
  length_ = length;
  return true;
}

bool FileWindow::show(std::uint64_t offset, std::size_t count) noexcept {
  unmap();
  // The previous view is dropped first, even when this call fails. An offset at or past length_
  // shows nothing.
  if (!is_open() || offset >= length_) return false;
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::uint64_t granularity = system.dwAllocationGranularity;
  // Views must start on the allocation granularity. With 65536, offset 200000 starts the view at
  // 196608; with length 250000 and count 100000, wanted is 50000 and size is 3392 + 50000 = 53392.
  const std::uint64_t start = offset - offset % granularity;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - offset));
  const std::size_t size = static_cast<std::size_t>(offset - start) + wanted;
  void* view = MapViewOfFile(reinterpret_cast<HANDLE>(mapping_), FILE_MAP_READ,
                             static_cast<DWORD>(start >> 32), static_cast<DWORD>(start), size);
  if (view == nullptr) return false;
  keep(view, size, start, offset, wanted);
  return true;
}

void FileWindow::unmap() noexcept {
  if (view_ != nullptr) UnmapViewOfFile(view_);
  forget_view();
}

void FileWindow::close() noexcept {
  unmap();
  if (mapping_ != 0) CloseHandle(reinterpret_cast<HANDLE>(mapping_));
  mapping_ = 0;
  file_ = -1;
  length_ = 0;
}

}  // namespace mendkit::platform
