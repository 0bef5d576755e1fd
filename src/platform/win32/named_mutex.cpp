// The named mutex on the Windows API: CreateMutexA, held until the process ends.
#include <windows.h>

#include "platform/named_mutex.h"

namespace mendkit::platform {

bool hold_named_mutex(const std::string& name) {
  // The handle is deliberately never closed: the name must stay taken for as
  // long as this program runs, and the system releases it when it ends.
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  return mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace mendkit::platform
