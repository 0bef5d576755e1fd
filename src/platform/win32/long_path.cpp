// Long paths on the Windows API: widened, made absolute and given the \\?\
// prefix.
#include "platform/win32/long_path.h"

#include <windows.h>

namespace mendkit::platform {

std::wstring widen(const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (count <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), count);
  return wide;
}

namespace {

std::wstring absolute(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  return full;
}

}  // namespace

std::wstring extended_path(const std::string& path) {
  const std::wstring wide = widen(path);
  // Already extended (\\?\) or a device (\\.\): the system takes it as it is.
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  const std::wstring full = absolute(wide);
  if (full.empty()) return wide;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace mendkit::platform
