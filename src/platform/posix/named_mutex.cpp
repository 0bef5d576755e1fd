// Linux stand-in for a named mutex: a Unix socket bound under the name in the
// abstract namespace.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/named_mutex.h"

namespace mendkit::platform {

// The name is taken while the socket stays open, and the kernel releases it
// when the process ends, however it ends.
bool hold_named_mutex(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract names start with a zero byte and are not zero-terminated.
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  const auto addressLength =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);

  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), addressLength) == 0) {
    return false;  // created: the descriptor stays open until the process ends
  }
  const bool exists = errno == EADDRINUSE;
  ::close(fd);
  return exists;
}

}  // namespace mendkit::platform
