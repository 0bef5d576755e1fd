// System error codes and texts from the Windows API.
#include <windows.h>

#include "platform/system_error.h"

namespace mendkit::platform {

ErrorCode last_error() { return GetLastError(); }

std::string system_error_text(ErrorCode code) {
  char buffer[1024] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, buffer, sizeof buffer, nullptr);
  return std::string(buffer, length);
}

}  // namespace mendkit::platform
