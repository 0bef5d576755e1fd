// The file layer on the Windows API.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/file.h"
#include "platform/win32/long_path.h"

namespace mendkit::platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// ReadFile and WriteFile take 32-bit counts; larger requests go in slices.
constexpr std::size_t kMaxSlice = 1u << 30;

}  // namespace

ErrorCode File::open(const std::string& path, OpenMode mode) noexcept {
  // The previous handle is released first, so a failed reopen leaves the File closed and never
  // holding the old file.
  close();
  // A file is opened for reading or for writing, never both; without FileShare::readers it is
  // shared with nobody while open.
  const DWORD access = mode.access == FileAccess::read ? GENERIC_READ : GENERIC_WRITE;
  const DWORD share = mode.share == FileShare::readers ? FILE_SHARE_READ : 0;
  const DWORD disposition =
      mode.create == FileCreate::createOrTruncate ? CREATE_ALWAYS : OPEN_EXISTING;
  // Files are read front to back: the cache may read ahead and drop behind.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL |
                      (mode.access == FileAccess::read ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
  // Long paths take the wide call in their extended form; shorter ones keep the ANSI call.
  const HANDLE handle =
      is_long_path(path)
          ? CreateFileW(extended_path(path).c_str(), access, share, nullptr, disposition, flags,
                        nullptr)
          : CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  // path_ is the absolute form from full_path, or path as given when that cannot be computed.
  path_ = full_path(path);
  return ERROR_SUCCESS;
}

void File::close() noexcept {
  if (handle_ != kClosed) CloseHandle(native(handle_));
  handle_ = kClosed;
}

std::size_t File::read(void* buffer, std::size_t count) {
  if (!is_open()) raise(ERROR_INVALID_HANDLE);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // Requests are cut at 1 GiB to fit ReadFile's 32-bit count: 3 GiB goes as three slices of 1
    // GiB.
    const auto slice = static_cast<DWORD>(std::min(count - done, kMaxSlice));
    DWORD got = 0;
    if (!ReadFile(native(handle_), bytes + done, slice, &got, nullptr)) raise(GetLastError());
    // A successful read of zero bytes is the end of the file, so fewer than count bytes may be
    // returned.
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::size_t File::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!is_open()) raise(ERROR_INVALID_HANDLE);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const auto slice = static_cast<DWORD>(std::min(count - done, kMaxSlice));
    // Each slice names its own position in OVERLAPPED, split into 32-bit halves: 0x100000010 gives
    // Offset 0x10 and OffsetHigh 1.
    const std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(native(handle_), bytes + done, slice, &got, &where)) {
      const DWORD code = GetLastError();
      // A read that starts at or past the end fails with ERROR_HANDLE_EOF; that ends the loop with
      // the bytes gathered so far instead of raising.
      if (code == ERROR_HANDLE_EOF) break;
      raise(code);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void File::write(const void* data, std::size_t count) {
  if (!is_open()) raise(ERROR_INVALID_HANDLE);
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const auto slice = static_cast<DWORD>(std::min(count - done, kMaxSlice));
    DWORD put = 0;
    if (!WriteFile(native(handle_), bytes + done, slice, &put, nullptr)) raise(GetLastError());
    // A successful write that moves no bytes is reported as a full disk, so the loop cannot spin
    // without progress.
    if (put == 0) raise(ERROR_DISK_FULL);
    done += put;
  }
}

std::uint64_t File::seek(std::int64_t offset, SeekFrom from) {
  if (!is_open()) raise(ERROR_INVALID_HANDLE);
  const DWORD method = from == SeekFrom::begin ? FILE_BEGIN
                       : from == SeekFrom::current ? FILE_CURRENT
                                                    : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER reached{};
  if (!SetFilePointerEx(native(handle_), distance, &reached, method)) raise(GetLastError());
  // The answer is the new position counted from the start of the file, whichever origin was used.
  return static_cast<std::uint64_t>(reached.QuadPart);
}

std::uint64_t File::length() {
  if (!is_open()) raise(ERROR_INVALID_HANDLE);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(native(handle_), &size)) raise(GetLastError());
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Windows has no executable flag to set, so only the open handle is checked.
void File::make_executable() {
  if (!is_open()) raise(ERROR_INVALID_HANDLE);
}

std::string full_path(const std::string& path) {
  char buffer[MAX_PATH * 4];
  char* filePart = nullptr;
  // GetFullPathNameA answers the size it would need when the buffer is too small; then, or on
  // failure, the path is returned unchanged.
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &filePart);
  if (length == 0 || length >= sizeof buffer) return path;
  return std::string(buffer, length);
}

}  // namespace mendkit::platform
