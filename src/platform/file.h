// A file opened for one operation and closed when the object goes. Opening
// answers the system code (callers show it); once open, a refusal raises FileError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_error.h"
#include "platform/system_error.h"

namespace mendkit::platform {

enum class FileAccess { read, write };

// Who else may open the file while this object holds it.
enum class FileShare {
  none,     // nobody: the file is held exclusively
  readers,  // other readers, but no writer
};

enum class FileCreate {
  openExisting,      // the file must exist
  createOrTruncate,  // create it, or empty an existing one once it is held
};

struct OpenMode {
  FileAccess access;
  FileShare share;
  FileCreate create;
};

inline constexpr OpenMode kReadSharedWithReaders{FileAccess::read, FileShare::readers,
                                                 FileCreate::openExisting};
inline constexpr OpenMode kReadExclusive{FileAccess::read, FileShare::none,
                                         FileCreate::openExisting};
inline constexpr OpenMode kCreateExclusive{FileAccess::write, FileShare::none,
                                           FileCreate::createOrTruncate};

enum class SeekFrom { begin, current, end };

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens path: kSuccess, or the system code of the refusal. Reading past the
  // end of an open file is no refusal: read() then returns fewer bytes.
  [[nodiscard]] ErrorCode open(const std::string& path, OpenMode mode) noexcept;
  bool is_open() const noexcept { return handle_ != kClosed; }
  void close() noexcept;
  // Takes over a handle the system opened elsewhere (a held folder opens
  // files by name within it); path names it in messages.
  void adopt(std::intptr_t handle, std::string path) noexcept;

  // Reads up to count bytes; fewer only at the end of the file.
  std::size_t read(void* buffer, std::size_t count);
  // Reads up to count bytes at offset from the start, whatever the file's
  // position (which is left undefined); fewer only at the end of the file.
  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t count);
  // Writes all count bytes.
  void write(const void* data, std::size_t count);
  // Moves the file position and returns the new position from the start.
  std::uint64_t seek(std::int64_t offset, SeekFrom from);
  std::uint64_t position();
  std::uint64_t length();
  // Lets the file be run as a program (Linux: execute bits where it may be
  // read; Windows runs any .exe, so nothing changes there).
  void make_executable();

  // The full path the file was opened with, as shown in error messages.
  const std::string& path() const noexcept { return path_; }
  // The system's handle (Linux: the descriptor), for views of the file.
  std::intptr_t handle() const noexcept { return handle_; }

 private:
  [[noreturn]] void raise(ErrorCode code) const;

  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::string path_;
};

// The absolute form of a path (the current folder joined to a relative one).
std::string full_path(const std::string& path);

}  // namespace mendkit::platform
