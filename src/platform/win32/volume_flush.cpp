// The volume flush on Windows: FlushFileBuffers on the volume's own handle
// writes every file on it; only an elevated program may open the volume.
#include "platform/volume_flush.h"

#include <windows.h>

#include <string>

namespace mendkit::platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// "\\.\C:" for a folder on C:, from the volume path of its resolved form;
// nothing for a volume reached without a drive letter.
std::wstring volume_device_of(const std::wstring& folder) {
  wchar_t volume[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW((folder + L"\\").c_str(), volume, MAX_PATH + 1)) return {};
  std::wstring path = volume;
  if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
  if (path.size() < 2 || path[1] != L':') return {};
  return L"\\\\.\\" + path.substr(0, 2);
}

}  // namespace

VolumeFlush::VolumeFlush(const HeldFolder& folder) {
  const std::wstring device = volume_device_of(folder.system_path());
  if (device.empty()) return;
  const HANDLE volume = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  if (volume == INVALID_HANDLE_VALUE) return;
  // The trial: a volume that opens but cannot be flushed (Wine's) leaves the
  // flushing to each file.
  if (!FlushFileBuffers(volume)) {
    CloseHandle(volume);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(volume);
}

VolumeFlush::~VolumeFlush() {
  if (handle_ != kNone) CloseHandle(native(handle_));
}

ErrorCode VolumeFlush::flush() const {
  if (handle_ == kNone) return ERROR_INVALID_HANDLE;
  return FlushFileBuffers(native(handle_)) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace mendkit::platform
