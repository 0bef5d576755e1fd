// The installer's file-system operations on the Windows API. A path of 248
// characters or more goes to the wide function in its extended form.
#include <windows.h>

#include <memory>
#include <utility>

#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/win32/long_path.h"

namespace mendkit::platform {

namespace {

// GetLastError is read only on failure and right after the call, before anything else can
// overwrite it.
ErrorCode outcome(BOOL succeeded) { return succeeded ? ERROR_SUCCESS : GetLastError(); }

// With FindHandle the search handle is closed on every return from the listing loops.
struct FindCloser {
  void operator()(HANDLE search) const { FindClose(search); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

// With a length of -1 the first call counts the terminating zero, so a count of 1 or less means an
// empty name or a failed conversion. Example: L"ab" gives 3, a buffer of 3, then a size of 2.
// Characters the ANSI code page lacks come out as its default character.
std::string narrow(const wchar_t* text) {
  const int count = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 1) return {};
  std::string result(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), count, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(count - 1));  // without the terminating zero
  return result;
}

// Shared by the ANSI and wide searches: WIN32_FIND_DATAA and WIN32_FIND_DATAW carry the same
// attribute and size fields.
template <typename FindData>
DirectoryEntry entry_of(const FindData& found, std::string name) {
  const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  return {std::move(name), isFolder, isFolder ? 0 : size};
}

// Entries are appended; list_directory clears the vector before either search runs.
ErrorCode list_matches(const std::string& pattern, std::vector<DirectoryEntry>& entries) {
  WIN32_FIND_DATAA found{};
  const HANDLE first = FindFirstFileA(pattern.c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return GetLastError();
  const FindHandle search(first);
  do {
    entries.push_back(entry_of(found, found.cFileName));
  } while (FindNextFileA(search.get(), &found));
  return ERROR_SUCCESS;
}

ErrorCode list_matches_long(const std::string& pattern, std::vector<DirectoryEntry>& entries) {
  WIN32_FIND_DATAW found{};
  // A long pattern is searched with the wide call in its extended form, and each UTF-16 name is
  // narrowed to the ANSI code page.
  const HANDLE first = FindFirstFileW(extended_path(pattern).c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return GetLastError();
  const FindHandle search(first);
  do {
    entries.push_back(entry_of(found, narrow(found.cFileName)));
  } while (FindNextFileW(search.get(), &found));
  return ERROR_SUCCESS;
}

}  // namespace

bool path_exists(const std::string& path) {
  const DWORD attributes = is_long_path(path) ? GetFileAttributesW(extended_path(path).c_str())
                                              : GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

// Always false here: no path is reported as a symbolic link on this platform.
bool is_symbolic_link(const std::string&) { return false; }

// Unlike the calls around it, a failure here throws a FileError carrying the absolute path and the
// system code.
void clear_attributes(const std::string& path) {
  const BOOL cleared =
      is_long_path(path) ? SetFileAttributesW(extended_path(path).c_str(), FILE_ATTRIBUTE_NORMAL)
                         : SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (cleared) return;
  const ErrorCode code = GetLastError();
  throw FileError(file_error_cause_for(code), full_path(path), code);
}

ErrorCode make_folder(const std::string& path) {
  return outcome(is_long_path(path) ? CreateDirectoryW(extended_path(path).c_str(), nullptr)
                                    : CreateDirectoryA(path.c_str(), nullptr));
}

ErrorCode delete_file(const std::string& path) {
  return outcome(is_long_path(path) ? DeleteFileW(extended_path(path).c_str())
                                    : DeleteFileA(path.c_str()));
}

// One long path sends both to the wide call; MOVEFILE_REPLACE_EXISTING lets from take the place of
// an existing to.
ErrorCode replace_file(const std::string& from, const std::string& to) {
  return outcome(is_long_path(from) || is_long_path(to)
                     ? MoveFileExW(extended_path(from).c_str(), extended_path(to).c_str(),
                                   MOVEFILE_REPLACE_EXISTING)
                     : MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Succeeds without doing anything on this platform.
ErrorCode adopt_permissions(const std::string&, const std::string&) { return ERROR_SUCCESS; }

ErrorCode list_directory(const std::string& folder, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  // An empty folder name is refused as not found, with entries left empty.
  if (folder.empty()) return ERROR_PATH_NOT_FOUND;
  const char last = folder.back();
  // "C:\Data" and "C:\Data\" both become "C:\Data\*". The pattern, not the folder, is tested for
  // length, so the two added characters can move a folder to the wide search.
  const std::string pattern = folder + (last == '\\' || last == '/' ? "*" : "\\*");
  return is_long_path(pattern) ? list_matches_long(pattern, entries)
                               : list_matches(pattern, entries);
}

}  // namespace mendkit::platform
