// The append-only file on POSIX: opened with O_APPEND, refusing links and
// anything but a regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_file.h"
#include "platform/errno_codes.h"

namespace mendkit::platform {

AppendFile::~AppendFile() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

ErrorCode AppendFile::open(const std::string& path) noexcept {
  // O_NONBLOCK: a fifo without a reader fails at once (ENXIO) instead of
  // waiting for one; anything but a regular file is then refused below.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  // A symbolic link, a fifo or a socket is refused as a folder is.
  if (fd < 0) {
    return errno == ELOOP || errno == ENXIO || errno == EOPNOTSUPP ? error::kAccessDenied
                                                                   : error_from_errno(errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND) != 0) {
    ::close(fd);
    return error::kAccessDenied;
  }
  handle_ = fd;
  return error::kSuccess;
}

void AppendFile::append(const std::string& text) noexcept {
  if (handle_ == kClosed) return;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(static_cast<int>(handle_), text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace mendkit::platform
