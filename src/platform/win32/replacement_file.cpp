// Replacing a file on Windows: the target held without following a reparse
// point, the temporary created new, then one replacing rename in the held folder.
#include "platform/replacement_file.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/flush_pool.h"
#include "platform/win32/long_path.h"

namespace mendkit::platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr std::size_t kMaxSlice = 1u << 30;

// The old file's owner, group and access list, given to its replacement.
// Best effort: setting an owner other than the caller needs a privilege an
// elevated program may lack, and then the access list alone is given.
void copy_security(HANDLE from, HANDLE to) {
  PSID owner = nullptr, group = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  constexpr SECURITY_INFORMATION kWhat =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (GetSecurityInfo(from, SE_FILE_OBJECT, kWhat, &owner, &group, &dacl, nullptr, &descriptor) !=
      ERROR_SUCCESS) {
    return;
  }
  if (SetSecurityInfo(to, SE_FILE_OBJECT, kWhat, owner, group, dacl, nullptr) != ERROR_SUCCESS) {
    SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
  }
  LocalFree(descriptor);
}

// Renames the open file to name, replacing what is there (a link there is
// replaced, not followed): by handle, so the file renamed is the one written.
// name is relative to the folder root, or with no root a full NT path.
ErrorCode rename_by_handle(HANDLE file, HANDLE root, const std::wstring& name) {
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = root;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(name.begin(), name.end(), info->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))
             ? ERROR_SUCCESS
             : GetLastError();
}

// The NT form of an extended path: its "\\?\" prefix becomes "\??\".
std::wstring nt_path(const std::wstring& extended) {
  if (extended.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + extended.substr(4);
  return extended;
}

}  // namespace

ErrorCode ReplacementFile::open(const HeldFolder& folder, const std::string& name) noexcept {
  discard();
  folder_ = &folder;
  name_ = name;
  switch (folder.kind_of(name)) {
    case EntryKind::file: {
      const HANDLE held =
          CreateFileW(folder.system_path_of(name).c_str(), GENERIC_WRITE | READ_CONTROL,
                      FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (held == INVALID_HANDLE_VALUE) return GetLastError();
      target_ = reinterpret_cast<std::intptr_t>(held);
      break;
    }
    case EntryKind::folder:
    case EntryKind::special: return ERROR_ACCESS_DENIED;
    case EntryKind::link:  // replaced by the rename, never opened
    case EntryKind::none: break;
  }
  const ErrorCode code = create_temporary();
  if (code != ERROR_SUCCESS) close_files();
  return code;
}

ErrorCode ReplacementFile::create_temporary() noexcept {
  // A clash with an existing name (astronomically unlikely) draws again.
  ErrorCode code = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string temporary = temporary_name();
    const HANDLE created =
        CreateFileW(folder_->system_path_of(temporary).c_str(),
                    GENERIC_WRITE | WRITE_DAC | WRITE_OWNER | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
      temporaryFile_ = reinterpret_cast<std::intptr_t>(created);
      temporary_ = temporary;
      return ERROR_SUCCESS;
    }
    code = GetLastError();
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
  // The folder is the one held. Where the system refuses a rename relative
  // to a folder handle (Wine does), the rename names the full path below
  // folders that are all held, still by the file's handle.
  HANDLE file = native(temporaryFile_);
  const ErrorCode code = rename_by_handle(file, native(folder_->handle()), widen(name_));
  if (code == ERROR_SUCCESS) return code;
  return rename_by_handle(file, nullptr, nt_path(folder_->system_path_of(name_)));
}

ErrorCode ReplacementFile::rename_closed_by_path(bool flushFirst) noexcept {
  if (flushFirst && !FlushFileBuffers(native(temporaryFile_))) {
    const ErrorCode failed = GetLastError();
    discard();
    return failed;
  }
  close_files();
  // By the temporary's name, below folders that are all held; a rename that
  // fails for its own reasons then fails the same way.
  return settle(folder_->rename(temporary_, name_));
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
  if (rename_open_file() != ERROR_SUCCESS) return rename_closed_by_path(false);
  close_files();
  return settle(ERROR_SUCCESS);
}

ErrorCode ReplacementFile::commit(FlushPool& later) noexcept {
  if (temporaryFile_ == kClosed) return ERROR_INVALID_HANDLE;
  if (target_ != kClosed) copy_security(native(target_), native(temporaryFile_));
  if (rename_open_file() != ERROR_SUCCESS) return rename_closed_by_path(true);
  const std::intptr_t renamed = std::exchange(temporaryFile_, kClosed);
  close_files();
  temporary_.clear();  // it is the target now
  later.add(renamed, folder_->path_of(name_));
  return ERROR_SUCCESS;
}

ErrorCode flush_and_close(std::intptr_t file) noexcept {
  const ErrorCode code = FlushFileBuffers(native(file)) ? ERROR_SUCCESS : GetLastError();
  CloseHandle(native(file));
  return code;
}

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
