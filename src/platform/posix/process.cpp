// The program's own path on Linux, read from /proc/self/exe.
#include <unistd.h>

#include "platform/process.h"

namespace mendkit::platform {

std::string own_executable_path() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace mendkit::platform
