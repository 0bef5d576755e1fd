// Linux stand-in for the Windows file layer, over file descriptors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errno_codes.h"
#include "platform/file.h"

namespace mendkit::platform {

namespace {

// Handles here are file descriptors widened to intptr_t.
int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

int open_flags(OpenMode mode) {
  // No O_TRUNC and, unless creation is asked for, no O_CREAT: opening a missing file then fails.
  int flags = O_CLOEXEC;
  flags |= mode.access == FileAccess::read ? O_RDONLY : O_WRONLY;
  if (mode.create == FileCreate::createOrTruncate) flags |= O_CREAT;
  return flags;
}

// Sharing modes become advisory flock locks taken right after opening:
// "share none" is an exclusive lock, reading shared with readers is a shared
// lock. A file to be truncated is opened without O_TRUNC, locked, and only
// then emptied, so a file held by someone else is refused unharmed.
int lock_kind(OpenMode mode) {
  // Only a reader that shares with readers takes a shared lock; every writer, and a reader sharing
  // with nobody, takes an exclusive one, so a writer and any other opener in this program refuse
  // each other. LOCK_NB turns a conflict into an immediate failure instead of a wait.
  const bool sharedRead = mode.share == FileShare::readers && mode.access == FileAccess::read;
  return (sharedRead ? LOCK_SH : LOCK_EX) | LOCK_NB;
}

// Opens, refuses folders as Windows does, takes the sharing lock and
// truncates when asked; returns the descriptor or -1 with the error set.
int open_locked(const std::string& path, OpenMode mode, ErrorCode& error) {
  const int fd = ::open(path.c_str(), open_flags(mode), 0666);
  if (fd < 0) {
    error = error_from_errno(errno);
    return -1;
  }
  struct stat info {};
  // A folder opens read-only on Linux, so it is refused here as Windows refuses it.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    error = error::kAccessDenied;
  } else if (::flock(fd, lock_kind(mode)) != 0) {
    error = error::kSharingViolation;
  } else if (mode.create == FileCreate::createOrTruncate && S_ISREG(info.st_mode) &&
             info.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    error = error_from_errno(errno);
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

ErrorCode File::open(const std::string& path, OpenMode mode) noexcept {
  // Closing first means a failed open leaves the object closed, not holding the previous file.
  close();
  ErrorCode error = error::kSuccess;
  const int fd = open_locked(path, mode, error);
  if (fd < 0) return error;
  handle_ = fd;
  // The path is kept absolute, resolved against the current directory at open time.
  path_ = full_path(path);
  return error::kSuccess;
}

void File::close() noexcept {
  if (handle_ != kClosed) ::close(fd_of(handle_));
  handle_ = kClosed;
}

std::size_t File::read(void* buffer, std::size_t count) {
  if (!is_open()) raise(error::kInvalidHandle);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  // Loops because read may return fewer bytes than asked; a return of 0 is the end of the file, so
  // a short count back means the file ended.
  while (done < count) {
    const ssize_t got = ::read(fd_of(handle_), bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raise(error_from_errno(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t File::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!is_open()) raise(error::kInvalidHandle);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // pread leaves the descriptor's position alone; each pass asks from offset plus what is
    // already done.
    const ssize_t got = ::pread(fd_of(handle_), bytes + done, count - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raise(error_from_errno(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void File::write(const void* data, std::size_t count) {
  if (!is_open()) raise(error::kInvalidHandle);
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd_of(handle_), bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) raise(error_from_errno(errno));
    // A write that takes nothing without an error is reported as a full disk, so the loop cannot
    // spin on it.
    if (put == 0) raise(error::kDiskFull);
    done += static_cast<std::size_t>(put);
  }
}

std::uint64_t File::seek(std::int64_t offset, SeekFrom from) {
  if (!is_open()) raise(error::kInvalidHandle);
  const int whence = from == SeekFrom::begin ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR
                                                                                      : SEEK_END;
  const off_t reached = ::lseek(fd_of(handle_), static_cast<off_t>(offset), whence);
  // lseek gives EINVAL for a resulting position before the start (whence is always one of the
  // three above), which is reported as a negative seek.
  if (reached < 0) raise(errno == EINVAL ? error::kNegativeSeek : error_from_errno(errno));
  return static_cast<std::uint64_t>(reached);
}

std::uint64_t File::length() {
  if (!is_open()) raise(error::kInvalidHandle);
  struct stat info {};
  if (::fstat(fd_of(handle_), &info) != 0) raise(error_from_errno(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

void File::make_executable() {
  if (!is_open()) raise(error::kInvalidHandle);
  struct stat info {};
  if (::fstat(fd_of(handle_), &info) != 0) raise(error_from_errno(errno));
  if (!S_ISREG(info.st_mode)) return;
  // Execute goes to whoever may read: 0640 has readable 0440, shifted right two bits 0110, so the
  // file becomes 0750.
  const mode_t readable = info.st_mode & 0444;
  if (::fchmod(fd_of(handle_), info.st_mode | (readable >> 2)) != 0) {
    raise(error_from_errno(errno));
  }
}

std::string full_path(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char buffer[4096];
  // When getcwd fails, a relative path comes back as given.
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  std::string result = buffer;
  // Keeps the root, whose getcwd is "/", from becoming "//name".
  if (result.back() != '/') result += '/';
  return result + path;
}

}  // namespace mendkit::platform
