// Held folders on Windows: each folder on the way held open without delete
// sharing, every entry below reached relative to its handle; reparse points refused.
#include "platform/held_folder.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "platform/entry_attributes.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/win32/long_path.h"
#include "platform/win32/relative_files.h"

namespace mendkit::platform {

// The portable attribute constants equal the Windows bits, so attributes read from the system go
// to kind_from_attributes and folder_hold_refusal unconverted.
static_assert(kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              kAttributeDevice == FILE_ATTRIBUTE_DEVICE &&
              kAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Only a single entry name passes: no separators and no colon, which also rules out drive letters
// and named streams, and never "." or "..". Every operation below therefore stays inside the held
// folder.
bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

// Opened for its attributes only: that takes no part in sharing, yet without
// FILE_SHARE_DELETE nobody can rename, delete or replace the folder while held.
HANDLE hold(const std::wstring& path, DWORD flags) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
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

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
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

// The source is left closed, so its destructor closes nothing.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      path_(std::move(other.path_)),
      systemPath_(std::move(other.systemPath_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    // Self-assignment is skipped; otherwise this folder's own handle is closed before the other's
    // is taken.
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
  // Every path, short or long, goes through the extended form and the wide call. Without
  // FILE_FLAG_OPEN_REPARSE_POINT, links on the way and at the end are followed here.
  const HANDLE handle = hold(extended_path(path), 0);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD attributes = 0;
  // Anything that opens but is not a folder, or whose attributes cannot be read, is closed and
  // refused with ERROR_DIRECTORY.
  if (!attributes_of(handle, attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    return ERROR_DIRECTORY;
  }
  // The folder as reached: links on the way to it are resolved once, here.
  wchar_t resolved[32768];
  const DWORD length = GetFinalPathNameByHandleW(handle, resolved, 32768, FILE_NAME_NORMALIZED);
  // GetFinalPathNameByHandleW answers the size it would need when the buffer is too small; then,
  // or on failure, the extended form of the given path is kept. The trailing backslash is stripped
  // in the next step so system_path_of can add one.
  systemPath_ = length > 0 && length < 32768 ? std::wstring(resolved, length) : extended_path(path);
  while (!systemPath_.empty() && systemPath_.back() == L'\\') systemPath_.pop_back();
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  // path_ keeps the caller's spelling for messages; trailing separators are trimmed only while it
  // is longer than 3 characters, so "C:\" keeps its backslash.
  path_ = path;
  while (path_.size() > 3 && (path_.back() == '\\' || path_.back() == '/')) path_.pop_back();
  return ERROR_SUCCESS;
}

ErrorCode HeldFolder::open_folder(const std::string& name, HeldFolder& folder) const {
  // Any name that is not a single plain entry is refused before anything is opened.
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  // Looked up inside this folder's object: whatever its path leads to now.
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (const ErrorCode code = open_relative(native(handle_), widen(name), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, kNtOpen, 0, handle)) {
    return code;
  }
  // The attributes of what was opened, read by handle: the entry itself,
  // since a reparse point is opened rather than followed.
  DWORD attributes = 0;
  // A folder_hold_refusal answer other than success, or a failed attribute read, closes the new
  // handle and is returned.
  const ErrorCode code =
      attributes_of(handle, attributes) ? folder_hold_refusal(attributes) : GetLastError();
  if (code != ERROR_SUCCESS) {
    CloseHandle(handle);
    return code;
  }
  // folder is closed only after the new handle has passed every check, so on any failure it keeps
  // what it held.
  folder.close();
  folder.handle_ = reinterpret_cast<std::intptr_t>(handle);
  folder.path_ = path_of(name);
  folder.systemPath_ = system_path_of(name);
  return ERROR_SUCCESS;
}

ErrorCode HeldFolder::make_folder(const std::string& name) const {
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  HANDLE made = INVALID_HANDLE_VALUE;
  // The handle is closed at once, since only the folder's creation matters; an existing entry
  // fails with the code open_relative answers.
  const ErrorCode code = open_relative(native(handle_), widen(name), FILE_READ_ATTRIBUTES,
                                       kShareAll, kNtCreate, kNtDirectoryFile, made);
  if (code == ERROR_SUCCESS) CloseHandle(made);
  return code;
}

EntryKind HeldFolder::kind_of(const std::string& name, std::uint64_t* size) const {
  // *size is zeroed first, so a missing entry or anything but a file leaves it 0.
  if (size != nullptr) *size = 0;
  DWORD attributes = 0;
  std::uint64_t length = 0;
  if (!is_plain_name(name) ||
      attributes_relative(native(handle_), widen(name), attributes,
                          size != nullptr ? &length : nullptr) != ERROR_SUCCESS) {
    return EntryKind::none;
  }
  const EntryKind kind = kind_from_attributes(attributes);
  if (size != nullptr && kind == EntryKind::file) *size = length;
  return kind;
}

ErrorCode HeldFolder::check_replaceable(const std::string& name) const {
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  std::uint64_t size = 0;
  ErrorCode replaceable = ERROR_SUCCESS;
  // A missing entry is not found. A link is acceptable, since the replacement renames over it
  // without opening it. A file answers with the result of inspect's open. Folders and devices are
  // refused.
  switch (inspect(name, size, replaceable)) {
    case EntryKind::none: return ERROR_FILE_NOT_FOUND;
    case EntryKind::link: return ERROR_SUCCESS;  // replaced, never opened
    case EntryKind::file: return replaceable;
    default: return ERROR_ACCESS_DENIED;
  }
}

EntryKind HeldFolder::inspect(const std::string& name, std::uint64_t& size,
                              ErrorCode& replaceable) const {
  replaceable = ERROR_SUCCESS;
  size = 0;
  if (!is_plain_name(name)) return EntryKind::none;
  const std::wstring entry = widen(name);
  // Opened as the replacement will hold it, and told by handle what it is:
  // one open for an ordinary file.
  HANDLE handle = INVALID_HANDLE_VALUE;
  // The same access the replacement will hold, sharing only deletion: success means nobody else
  // has the file open for reading or writing.
  const ErrorCode opened = open_relative(native(handle_), entry, GENERIC_WRITE | READ_CONTROL,
                                         FILE_SHARE_DELETE, kNtOpen, 0, handle);
  DWORD attributes = 0;
  if (opened == ERROR_SUCCESS) {
    const ErrorCode asked = attributes_of_handle(handle, attributes, &size);
    CloseHandle(handle);
    if (asked != ERROR_SUCCESS) return EntryKind::none;
  } else if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND ||
             attributes_relative(native(handle_), entry, attributes, &size) != ERROR_SUCCESS) {
    return EntryKind::none;
  }
  const EntryKind kind = kind_from_attributes(attributes);
  if (kind != EntryKind::file) {
    size = 0;
    return kind;
  }
  // The open's own code tells whether the file can be replaced: success, a sharing violation or
  // denied access.
  replaceable = opened;
  if (opened == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // Read-only: cleared first, so only its attributes need be writable now.
    replaceable = open_relative(native(handle_), entry, FILE_WRITE_ATTRIBUTES, FILE_SHARE_DELETE,
                                kNtOpen, kNtNonDirectoryFile, handle);
    // handle is closed only when this second open succeeded; on failure its code becomes the
    // answer.
    if (replaceable == ERROR_SUCCESS) CloseHandle(handle);
  }
  return kind;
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
  // file takes over the handle, and path_of gives it the caller-spelled path for messages.
  file.adopt(reinterpret_cast<std::intptr_t>(handle), path_of(name));
  return ERROR_SUCCESS;
}

ErrorCode HeldFolder::free_space(VolumeSpace& space) const {
  ULARGE_INTEGER available{}, total{}, free{};
  // systemPath_ lost its trailing backslash at open; GetDiskFreeSpaceExW is given the folder with
  // one.
  const std::wstring folder = systemPath_ + L"\\";
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free)) return GetLastError();
  space.bytesAvailable = available.QuadPart;
  // No limit on the number of files is reported on this platform.
  space.filesAvailable = UINT64_MAX;
  wchar_t volume[MAX_PATH + 1] = {};
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (GetVolumePathNameW(folder.c_str(), volume, MAX_PATH + 1) &&
      GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
      sectorsPerCluster != 0 && bytesPerSector != 0) {
    // The cluster size: 8 sectors of 512 bytes give 4096. When the volume root or its geometry
    // cannot be read, allocationUnit keeps its previous value.
    space.allocationUnit = std::uint64_t{sectorsPerCluster} * bytesPerSector;
  }
  return ERROR_SUCCESS;
}

void HeldFolder::clear_attributes(const std::string& name) const {
  ErrorCode code = ERROR_INVALID_NAME;
  if (is_plain_name(name)) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    code = open_relative(native(handle_), widen(name), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         kShareAll, kNtOpen, 0, handle);
    DWORD attributes = 0;
    if (code == ERROR_SUCCESS) code = attributes_of_handle(handle, attributes, nullptr);
    // Attributes are written only when read-only, hidden or system is set; otherwise the entry is
    // left untouched.
    if (code == ERROR_SUCCESS && (attributes & kInTheWay) != 0) {
      FILE_BASIC_INFO info{};  // times of 0 stay as they are
      // FILE_ATTRIBUTE_NORMAL stands alone, so setting it clears every other attribute.
      info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      code = outcome(SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info));
    }
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (code == ERROR_SUCCESS) return;
  }
  // Every failure throws, an unusable name included, carrying the caller-spelled path and the
  // system code.
  throw FileError(file_error_cause_for(code), path_of(name), code);
}

ErrorCode HeldFolder::delete_file(const std::string& name) const {
  if (!is_plain_name(name)) return ERROR_INVALID_NAME;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // kNtNonDirectoryFile makes the open fail on a folder, so only a file can be deleted this way.
  if (const ErrorCode code = open_relative(native(handle_), widen(name), DELETE, kShareAll,
                                           kNtOpen, kNtNonDirectoryFile, handle)) {
    return code;
  }
  // The entry is marked for deletion and disappears when the last handle on it closes; since every
  // sharing mode is allowed, others holding it open delay that until they close.
  FILE_DISPOSITION_INFO disposition{TRUE};
  const ErrorCode code =
      outcome(SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                         sizeof disposition));
  CloseHandle(handle);
  return code;
}

ErrorCode HeldFolder::rename(const std::string& from, const std::string& to) const {
  if (!is_plain_name(from) || !is_plain_name(to)) return ERROR_INVALID_NAME;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Renaming needs DELETE access on the source; rename_relative names the target relative to the
  // held folder's handle, so both names stay inside this folder.
  if (const ErrorCode code = open_relative(native(handle_), widen(from), DELETE, kShareAll,
                                           kNtOpen, 0, handle)) {
    return code;
  }
  const ErrorCode code = rename_relative(handle, native(handle_), widen(to));
  CloseHandle(handle);
  return code;
}

template <typename Visit>
ErrorCode HeldFolder::each_entry(Visit visit) const {
  HANDLE listing = INVALID_HANDLE_VALUE;
  if (const ErrorCode code =
          open_relative(native(handle_), L"", FILE_LIST_DIRECTORY, kShareAll, kNtOpen,
                        kNtDirectoryFile, listing)) {
    return code;
  }
  const std::unique_ptr<void, HandleCloser> owned(listing);
  // Each call fills the 64 KiB buffer with as many records as fit; ERROR_NO_MORE_FILES after the
  // last batch ends the listing successfully, any other error is returned.
  std::vector<unsigned char> buffer(64 * 1024);
  for (;;) {
    if (!GetFileInformationByHandleEx(listing, FileIdBothDirectoryInfo, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
      const ErrorCode code = GetLastError();
      return code == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : code;
    }
    for (std::size_t at = 0;;) {
      // Records are chained by NextEntryOffset, 0 on the last. FileNameLength counts bytes and the
      // name has no terminating zero: "a.txt" has 10, giving 5 characters, copied before
      // narrowing.
      const auto& found = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      const std::wstring name(found.FileName, found.FileNameLength / sizeof(wchar_t));
      visit(found, narrow(name.c_str()));
      if (found.NextEntryOffset == 0) break;
      at += found.NextEntryOffset;
    }
  }
}

// Every entry of the held folder itself, read through a second handle on
// the same folder object (FILE_LIST_DIRECTORY), never through its path.
ErrorCode HeldFolder::list(std::vector<DirectoryEntry>& entries) const {
  entries.clear();
  return each_entry([&entries](const FILE_ID_BOTH_DIR_INFO& found, std::string&& name) {
    const bool isFolder = (found.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // EndOfFile is the file's length in bytes; folders are listed with size 0.
    const auto size = static_cast<std::uint64_t>(found.EndOfFile.QuadPart);
    entries.push_back({std::move(name), isFolder, isFolder ? 0 : size});
  });
}

ErrorCode HeldFolder::list_names(std::vector<std::string>& names) const {
  names.clear();
  return each_entry(
      [&names](const FILE_ID_BOTH_DIR_INFO&, std::string&& name) { names.push_back(name); });
}

std::string HeldFolder::path_of(const std::string& name) const {
  // "C:\" gives "C:\a.txt" and "C:\Data" gives "C:\Data\a.txt".
  if (!path_.empty() && (path_.back() == '\\' || path_.back() == '/')) return path_ + name;
  return path_ + '\\' + name;
}

std::wstring HeldFolder::system_path_of(const std::string& name) const {
  // systemPath_ never ends in a backslash after open, so exactly one separator is added.
  return systemPath_ + L"\\" + widen(name);
}

}  // namespace mendkit::platform
