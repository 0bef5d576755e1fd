// The program's own path on the Windows API: GetModuleFileNameA.
#include <windows.h>

#include "platform/process.h"

namespace mendkit::platform {

std::string own_executable_path() {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(buffer, length);
}

void allow_open_files(std::size_t) {}

}  // namespace mendkit::platform
