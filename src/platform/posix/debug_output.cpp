// Linux stand-in for the debugger output channel: a record is one datagram
// sent to the socket path in MENDKIT_DEBUG_SOCKET.
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/debug_output.h"

namespace mendkit::platform {

// Without a listener (or without the variable) the record is dropped at
// once. A listener that falls behind is waited for, up to a second a record,
// so no record is lost to a full queue (a datagram socket queues only a few).
void output_debug_string(const std::string& record) {
  const char* path = std::getenv("MENDKIT_DEBUG_SOCKET");
  if (path == nullptr || *path == '\0') return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof address.sun_path) return;
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const timeval patience{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  ::sendto(fd, record.data(), record.size(), 0, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
  ::close(fd);
}

}  // namespace mendkit::platform
