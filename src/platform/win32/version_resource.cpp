// Version resources from the Windows version API (VERSION.dll) and the
// thread locale from KERNEL32.
#include <windows.h>

#include "platform/version_resource.h"

namespace mendkit::platform {

// Callers may pass a null handle pointer; the size comes back as the system gives it, zero
// included.
std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) {
  DWORD systemHandle = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(fileName, &systemHandle);
  if (handle != nullptr) *handle = systemHandle;
  return size;
}

bool GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t length,
                         void* data) {
  return ::GetFileVersionInfoA(fileName, handle, length, data) != FALSE;
}

// The value's length is handed back only when length is not null, and buffer points into block, so
// it is usable only while block lives.
bool VerQueryValueA(void* block, const char* subBlock, void** buffer, std::uint32_t* length) {
  UINT valueLength = 0;
  const BOOL found = ::VerQueryValueA(block, subBlock, buffer, &valueLength);
  if (length != nullptr) *length = valueLength;
  return found != FALSE;
}

std::uint32_t GetThreadLocale() { return ::GetThreadLocale(); }

}  // namespace mendkit::platform
