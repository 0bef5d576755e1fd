// Held folders on Windows: each folder on the way held open without delete
// sharing, so none can be renamed or replaced meanwhile; reparse points refused.
#include "platform/held_folder.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "platform/entry_attributes.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/win32/long_path.h"

namespace mendkit::platform {

static_assert(kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              kAttributeDevice == FILE_ATTRIBUTE_DEVICE &&
              kAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

// Opened for its attributes only: that takes no part in sharing, yet without
// FILE_SHARE_DELETE nobody can rename, delete or replace the folder while held.
HANDLE hold(const std::wstring& path, DWORD flags) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

std::string narrow(const wchar_t* text) {
  const int count = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 1) return {};
  std::string result(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), count, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(count - 1));
  return result;
}

struct FindCloser {
  void operator()(HANDLE search) const { FindClose(search); }
};

ErrorCode outcome(BOOL succeeded) { return succeeded ? ERROR_SUCCESS : GetLastError(); }

// The attributes of an open entry. GetFileInformationByHandle would also ask
// for the volume's serial number, which costs a round trip to the volume
// manager under Wine for every folder held.
bool attributes_of(HANDLE handle, DWORD& attributes) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) return false;
  attributes = info.FileAttributes;
  return true;
}

// Attributes that stand in the way of replacing or deleting a file.
constexpr DWORD kInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

}  // namespace

HeldFolder::~HeldFolder() { close(); }

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      path_(std::move(other.path_)),
      systemPath_(std::move(other.systemPath_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kClosed);
    path_ = std::move(other.path_);
    systemPath_ = std::move(other.systemPath_);
  }
  return *this;
}

void HeldFolder::close() noexcept {
  if (handle_ != kClosed) CloseHandle(native(handle_));
  handle_ = kClosed;
}

ErrorCode HeldFolder::open(const std::string& path) {
  close();
  const HANDLE handle = hold(extended_path(path), 0);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD attributes = 0;
  if (!attributes_of(handle, attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    return ERROR_DIRECTORY;
  }
  // The folder as reached: links on the way to it are resolved once, here.
  wchar_t resolved[32768];
  const DWORD length = GetFinalPathNameByHandleW(handle, resolved, 32768, FILE_NAME_NORMALIZED);
  systemPath_ = length > 0 && length < 32768 ? std::wstring(resolved, length) : extended_path(path);
  while (!systemPath_.empty() && systemPath_.back() == L'\\') systemPath_.pop_back();
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  path_ = path;
  while (path_.size() > 3 && (path_.back() == '\\' || path_.back() == '/')) path_.pop_back();
  return ERROR_SUCCESS;
}

ErrorCode HeldFolder::open_folder(const std::string& name, HeldFolder& folder) const {
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  const std::wstring path = system_path_of(name);
  const HANDLE handle = hold(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  // The attributes of what was opened, read by handle: the entry itself,
  // since a reparse point is opened rather than followed.
  DWORD attributes = 0;
  const ErrorCode code =
      attributes_of(handle, attributes) ? folder_hold_refusal(attributes) : GetLastError();
  if (code != ERROR_SUCCESS) {
    CloseHandle(handle);
    return code;
  }
  folder.close();
  folder.handle_ = reinterpret_cast<std::intptr_t>(handle);
  folder.path_ = path_of(name);
  folder.systemPath_ = path;
  return ERROR_SUCCESS;
}

ErrorCode HeldFolder::make_folder(const std::string& name) const {
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  return outcome(CreateDirectoryW(system_path_of(name).c_str(), nullptr));
}

EntryKind HeldFolder::kind_of(const std::string& name, std::uint64_t* size) const {
  if (size != nullptr) *size = 0;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!is_plain_name(name) ||
      !GetFileAttributesExW(system_path_of(name).c_str(), GetFileExInfoStandard, &data)) {
    return EntryKind::none;
  }
  const EntryKind kind = kind_from_attributes(data.dwFileAttributes);
  if (size != nullptr && kind == EntryKind::file) {
    *size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return kind;
}

ErrorCode HeldFolder::check_replaceable(const std::string& name) const {
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  const std::wstring path = system_path_of(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  switch (kind_from_attributes(attributes)) {
    case EntryKind::link: return ERROR_SUCCESS;  // replaced, never opened
    case EntryKind::file: break;
    default: return ERROR_ACCESS_DENIED;
  }
  // As the replacement will hold it; a read-only file is cleared first, so
  // only its attributes need be writable now.
  const DWORD access = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? FILE_WRITE_ATTRIBUTES
                                                                   : GENERIC_WRITE | READ_CONTROL;
  const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(handle);
  return ERROR_SUCCESS;
}

ErrorCode HeldFolder::open_for_reading(const std::string& name, File& file) const {
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  // Readers and a rename over it are shared, writers are not; READ_CONTROL
  // lets the replacement take the old file's security from this handle.
  const HANDLE handle =
      CreateFileW(system_path_of(name).c_str(), GENERIC_READ | READ_CONTROL,
                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD attributes = 0;
  ErrorCode code = ERROR_SUCCESS;
  if (!attributes_of(handle, attributes)) {
    code = GetLastError();
  } else if (kind_from_attributes(attributes) != EntryKind::file ||
             GetFileType(handle) != FILE_TYPE_DISK) {
    code = ERROR_ACCESS_DENIED;
  }
  if (code != ERROR_SUCCESS) {
    CloseHandle(handle);
    return code;
  }
  file.adopt(reinterpret_cast<std::intptr_t>(handle), path_of(name));
  return ERROR_SUCCESS;
}

ErrorCode HeldFolder::free_space(VolumeSpace& space) const {
  ULARGE_INTEGER available{}, total{}, free{};
  const std::wstring folder = systemPath_ + L"\\";
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free)) return GetLastError();
  space.bytesAvailable = available.QuadPart;
  space.filesAvailable = UINT64_MAX;
  wchar_t volume[MAX_PATH + 1] = {};
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (GetVolumePathNameW(folder.c_str(), volume, MAX_PATH + 1) &&
      GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
      sectorsPerCluster != 0 && bytesPerSector != 0) {
    space.allocationUnit = std::uint64_t{sectorsPerCluster} * bytesPerSector;
  }
  return ERROR_SUCCESS;
}

void HeldFolder::clear_attributes(const std::string& name) const {
  if (is_plain_name(name)) {
    // Read first: setting them opens the file, which an ordinary file
    // without such attributes need not pay for.
    const std::wstring path = system_path_of(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kInTheWay) == 0) return;
    if (SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) return;
  }
  const ErrorCode code = is_plain_name(name) ? GetLastError() : ERROR_INVALID_NAME;
  throw FileError(file_error_cause_for(code), path_of(name), code);
}

ErrorCode HeldFolder::delete_file(const std::string& name) const {
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  return outcome(DeleteFileW(system_path_of(name).c_str()));
}

ErrorCode HeldFolder::rename(const std::string& from, const std::string& to) const {
  if (!is_plain_name(from) || !is_plain_name(to)) return ERROR_INVALID_NAME;
  return outcome(MoveFileExW(system_path_of(from).c_str(), system_path_of(to).c_str(),
                             MOVEFILE_REPLACE_EXISTING));
}

ErrorCode HeldFolder::list(std::vector<DirectoryEntry>& entries) const {
  entries.clear();
  WIN32_FIND_DATAW found{};
  const HANDLE first = FindFirstFileW((systemPath_ + L"\\*").c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return GetLastError();
  const std::unique_ptr<void, FindCloser> search(first);
  do {
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entries.push_back({narrow(found.cFileName), isFolder, isFolder ? 0 : size});
  } while (FindNextFileW(search.get(), &found));
  return ERROR_SUCCESS;
}

ErrorCode HeldFolder::list_names(std::vector<std::string>& names) const {
  names.clear();
  WIN32_FIND_DATAW found{};
  const HANDLE first = FindFirstFileExW((systemPath_ + L"\\*").c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (first == INVALID_HANDLE_VALUE) return GetLastError();
  const std::unique_ptr<void, FindCloser> search(first);
  do {
    names.push_back(narrow(found.cFileName));
  } while (FindNextFileW(search.get(), &found));
  return ERROR_SUCCESS;
}

std::string HeldFolder::path_of(const std::string& name) const {
  if (!path_.empty() && (path_.back() == '\\' || path_.back() == '/')) return path_ + name;
  return path_ + '\\' + name;
}

std::wstring HeldFolder::system_path_of(const std::string& name) const {
  return systemPath_ + L"\\" + widen(name);
}

}  // namespace mendkit::platform
