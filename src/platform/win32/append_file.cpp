// The append-only file on the Windows API, refusing reparse points and
// anything but a disk file.
#include <windows.h>

#include "platform/append_file.h"

namespace mendkit::platform {

AppendFile::~AppendFile() {
  if (handle_ != kClosed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

ErrorCode AppendFile::open(const std::string& path) noexcept {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link itself, which is then
  // refused below instead of followed.
  const HANDLE handle =
      CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(handle);
    return ERROR_ACCESS_DENIED;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return ERROR_SUCCESS;
}

void AppendFile::append(const std::string& text) noexcept {
  if (handle_ == kClosed) return;
  DWORD written = 0;
  WriteFile(reinterpret_cast<HANDLE>(handle_), text.data(), static_cast<DWORD>(text.size()),
            &written, nullptr);
}

}  // namespace mendkit::platform
