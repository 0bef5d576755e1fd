// File windows on Linux: mmap of the descriptor, read-only and shared, with
// the system told the pages are read once, front to back.
#include "platform/file_window.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace mendkit::platform {

FileWindow::~FileWindow() { close(); }

bool FileWindow::open(const File& file, std::uint64_t length) noexcept {
  close();
  // A zero-length file cannot be mapped, so it is refused here.
  if (!file.is_open() || length == 0) return false;
  // Only the descriptor is borrowed: close forgets it without closing it, so the File must stay
  // open while windows are shown.
  file_ = file.handle();
  length_ = length;
  return true;
}

bool FileWindow::show(std::uint64_t offset, std::size_t count) noexcept {
  // Each show drops the previous mapping first, so one view at most is alive.
  unmap();
  if (!is_open() || offset >= length_) return false;
  static const auto kPage = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // mmap needs a page-aligned offset: with 4096-byte pages, offset 10000 maps from 8192, and size
  // adds those 1808 bytes to the ones wanted, which stop at the end of the file.
  const std::uint64_t start = offset - offset % kPage;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - offset));
  const std::size_t size = static_cast<std::size_t>(offset - start) + wanted;
  void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, static_cast<int>(file_),
                      static_cast<off_t>(start));
  if (view == MAP_FAILED) return false;
  ::madvise(view, size, MADV_SEQUENTIAL);
  keep(view, size, start, offset, wanted);
  return true;
}

void FileWindow::unmap() noexcept {
  if (view_ != nullptr) ::munmap(view_, viewSize_);
  forget_view();
}

void FileWindow::close() noexcept {
  unmap();
  file_ = -1;
  length_ = 0;
}

}  // namespace mendkit::platform
