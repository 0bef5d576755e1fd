// A read-only window onto an open file, mapped into memory: reading it takes
// the system cache's own pages, with no copy into a buffer of ours.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace mendkit::platform {

class FileWindow {
 public:
  // What a window should span. Moving a window costs a few system calls on
  // Linux, but several server round trips under Wine, so Windows moves it
  // less often; Linux keeps its resident memory small.
#ifdef _WIN32
  static constexpr std::size_t kPreferredSize = 4 * 1024 * 1024;
#else
  static constexpr std::size_t kPreferredSize = 256 * 1024;
#endif

  FileWindow() = default;
  ~FileWindow();
  FileWindow(const FileWindow&) = delete;
  FileWindow& operator=(const FileWindow&) = delete;

  // Prepares windows onto the first length bytes of file, which must stay
  // open and must not shrink meanwhile (a running program's own file cannot
  // be written). False when the file cannot be mapped (empty, not a disk
  // file): then it is to be read instead.
  bool open(const File& file, std::uint64_t length) noexcept;
  bool is_open() const noexcept { return length_ != 0; }

  // Shows up to count bytes from offset (fewer at the file's end); data()
  // then points at offset. False when the system refuses the view.
  bool show(std::uint64_t offset, std::size_t count) noexcept;
  const std::uint8_t* data() const noexcept { return shown_; }
  std::size_t size() const noexcept { return shownSize_; }

 private:
  void unmap() noexcept;
  void close() noexcept;
  // Keeps the view just mapped from start, showing wanted bytes at offset.
  void keep(void* view, std::size_t size, std::uint64_t start, std::uint64_t offset,
            std::size_t wanted) noexcept {
    view_ = view;
    viewSize_ = size;
    shown_ = static_cast<const std::uint8_t*>(view) + (offset - start);
    shownSize_ = wanted;
  }
  void forget_view() noexcept {
    view_ = nullptr;
    viewSize_ = shownSize_ = 0;
    shown_ = nullptr;
  }

  std::intptr_t file_ = -1;     // the file's handle, not owned
  std::intptr_t mapping_ = 0;   // Windows: the mapping object, owned
  std::uint64_t length_ = 0;
  void* view_ = nullptr;        // the mapped view, from an aligned offset
  std::size_t viewSize_ = 0;
  const std::uint8_t* shown_ = nullptr;
  std::size_t shownSize_ = 0;
};

}  // namespace mendkit::platform
