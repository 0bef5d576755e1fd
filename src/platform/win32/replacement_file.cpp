// Replacing a file on Windows: the target held, the temporary created new and
// renamed over it, each relative to the held folder's handle, no reparse point followed.
#include "platform/replacement_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/entry_attributes.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/flush_pool.h"
#include "platform/win32/long_path.h"
#include "platform/win32/relative_files.h"

namespace mendkit::platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr std::size_t kMaxSlice = 1u << 30;

// The old file's owner, group and access list, given to its replacement,
// handle to handle (the kernel object's own descriptor; nothing is looked up
// by name). Best effort: setting an owner other than the caller needs a
// privilege an elevated program may lack, and then the access list alone is
// given.
void copy_security(HANDLE from, HANDLE to) {
  constexpr SECURITY_INFORMATION kWhat =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  // Most descriptors fit the first buffer: one call, not one to size it.
  std::vector<unsigned char> descriptor(1024);
  DWORD needed = 0;
  if (!GetKernelObjectSecurity(from, kWhat, descriptor.data(),
                               static_cast<DWORD>(descriptor.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return;
    descriptor.resize(needed);
    if (!GetKernelObjectSecurity(from, kWhat, descriptor.data(), needed, &needed)) return;
  }
  if (!SetKernelObjectSecurity(to, kWhat, descriptor.data())) {
    SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, descriptor.data());
  }
}

}  // namespace

ErrorCode ReplacementFile::open(const HeldFolder& folder, const std::string& name) noexcept {
  discard();
  folder_ = &folder;
  name_ = name;
  // The target opened as it will be held, and told by handle what it is.
  HANDLE held = INVALID_HANDLE_VALUE;
  const std::wstring entry = widen(name);
  ErrorCode code = open_relative(native(folder.handle()), entry, GENERIC_WRITE | READ_CONTROL,
                                 FILE_SHARE_DELETE, kNtOpen, 0, held);
  DWORD attributes = 0;
  if (code == ERROR_SUCCESS) {
    code = attributes_of_handle(held, attributes, nullptr);
    // Attributes in the way are the caller's to clear first (an elevated
    // or Wine's root open may pass a read-only file, whose access list would
    // then make the new file read-only too).
    constexpr DWORD kInTheWay =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (code == ERROR_SUCCESS && kind_from_attributes(attributes) == EntryKind::file &&
        (attributes & kInTheWay) != 0) {
      code = ERROR_ACCESS_DENIED;
    }
    if (code == ERROR_SUCCESS && kind_from_attributes(attributes) == EntryKind::file) {
      target_ = reinterpret_cast<std::intptr_t>(held);
    } else {
      CloseHandle(held);
      if (code != ERROR_SUCCESS) return code;
    }
  } else if (code == ERROR_ACCESS_DENIED) {
    // A read-only file or a folder, or a link this program may not open:
    // only the link goes on, to be replaced by the rename.
    if (attributes_relative(native(folder.handle()), entry, attributes, nullptr) != ERROR_SUCCESS ||
        kind_from_attributes(attributes) != EntryKind::link) {
      return code;
    }
  } else if (code != ERROR_FILE_NOT_FOUND) {
    return code;
  }
  switch (code == ERROR_FILE_NOT_FOUND ? EntryKind::none : kind_from_attributes(attributes)) {
    case EntryKind::folder:
    case EntryKind::special: return ERROR_ACCESS_DENIED;
    case EntryKind::file:  // held above
    case EntryKind::link:  // replaced by the rename, never opened
    case EntryKind::none: break;
  }
  code = create_temporary();
  if (code != ERROR_SUCCESS) close_files();
  return code;
}

ErrorCode ReplacementFile::create_temporary() noexcept {
  ErrorCode code = ERROR_SUCCESS;
  // A clash with an existing name (astronomically unlikely) draws again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Created inside the held folder's object, not at a path that could
    // have been turned into a mount point since the folder was checked.
    const std::string temporary = temporary_name();
    HANDLE created = INVALID_HANDLE_VALUE;
    code = open_relative(native(folder_->handle()), widen(temporary),
                         GENERIC_WRITE | WRITE_DAC | WRITE_OWNER | DELETE, 0, kNtCreate,
                         kNtNonDirectoryFile, created);
    if (code == ERROR_SUCCESS) {
      temporaryFile_ = reinterpret_cast<std::intptr_t>(created);
      temporary_ = temporary;
      return ERROR_SUCCESS;
    }
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  return code;
}

void ReplacementFile::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const auto slice = static_cast<DWORD>(std::min(count - done, kMaxSlice));
    DWORD put = 0;
    ErrorCode code = ERROR_SUCCESS;
    if (temporaryFile_ == kClosed) {
      code = ERROR_INVALID_HANDLE;
    } else if (!WriteFile(native(temporaryFile_), bytes + done, slice, &put, nullptr)) {
      code = GetLastError();
    } else if (put == 0) {
      code = ERROR_DISK_FULL;
    }
    if (code != ERROR_SUCCESS) {
      throw FileError(file_error_cause_for(code), folder_->path_of(name_), code);
    }
    done += put;
  }
}

ErrorCode ReplacementFile::rename_open_file() noexcept {
  // The old target is let go first: no open file is replaced (Windows
  // refuses unless every opener shares delete and Wine refuses always), so
  // one opened meanwhile makes the rename fail rather than wait.
  if (target_ != kClosed) CloseHandle(native(std::exchange(target_, kClosed)));
  // By the file's handle into the held folder's object: the file renamed is
  // the one written, and it lands in the folder that was checked.
  return rename_relative(native(temporaryFile_), native(folder_->handle()), widen(name_));
}

ErrorCode ReplacementFile::commit(bool flushFirst) noexcept {
  if (temporaryFile_ == kClosed) return ERROR_INVALID_HANDLE;
  if (target_ != kClosed) copy_security(native(target_), native(temporaryFile_));
  // On disk before it takes the target's place, and so before the record says so.
  if (flushFirst && !FlushFileBuffers(native(temporaryFile_))) {
    const ErrorCode failed = GetLastError();
    discard();
    return failed;
  }
  const ErrorCode renamed = rename_open_file();
  close_files();
  return settle(renamed);
}

ErrorCode ReplacementFile::commit(FlushPool& later) noexcept {
  if (temporaryFile_ == kClosed) return ERROR_INVALID_HANDLE;
  if (target_ != kClosed) copy_security(native(target_), native(temporaryFile_));
  if (const ErrorCode code = rename_open_file()) {
    discard();
    return code;
  }
  const std::intptr_t renamed = std::exchange(temporaryFile_, kClosed);
  close_files();
  temporary_.clear();  // it is the target now
  later.add(renamed, folder_->path_of(name_));
  return ERROR_SUCCESS;
}

// Windows refuses to rename over a file that is open: the old target is
// closed right before the rename, as commit(false) does.
ErrorCode ReplacementFile::commit_releasing(FlushPool&) noexcept { return commit(false); }

ErrorCode flush_and_close(std::intptr_t file) noexcept {
  const ErrorCode code = FlushFileBuffers(native(file)) ? ERROR_SUCCESS : GetLastError();
  CloseHandle(native(file));
  return code;
}

void close_file(std::intptr_t file) noexcept { CloseHandle(native(file)); }

void ReplacementFile::close_files() noexcept {
  if (temporaryFile_ != kClosed) CloseHandle(native(temporaryFile_));
  if (held_ != nullptr) {
    held_->close();  // the caller's file, and so target_
  } else if (target_ != kClosed) {
    CloseHandle(native(target_));
  }
  temporaryFile_ = target_ = kClosed;
  held_ = nullptr;
}

}  // namespace mendkit::platform
