// The program on Linux: its own path (read from /proc/self/exe) and its open-file limit.
#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/process.h"

namespace mendkit::platform {

std::string own_executable_path() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

void allow_open_files(std::size_t count) {
  // Room for what is open already (the patch, folders, logs) on top.
  constexpr rlim_t kMargin = 256;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(count) + kMargin;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace mendkit::platform
