// The installer's file-system operations on the Windows API and the C
// runtime. A path of 248 characters or more goes to the wide function in its
// extended form (see long_path.h).
#include <windows.h>

#include <direct.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/win32/crt_errno.h"
#include "platform/win32/long_path.h"

namespace mendkit::platform {

namespace {

bool succeeded(int result, int& errnoValue) {
  errnoValue = result == 0 ? 0 : errno;
  return result == 0;
}

struct FindCloser {
  void operator()(HANDLE search) const { FindClose(search); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

std::string narrow(const wchar_t* text) {
  const int count = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 1) return {};
  std::string result(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), count, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(count - 1));  // without the terminating zero
  return result;
}

template <typename FindData>
DirectoryEntry entry_of(const FindData& found, std::string name) {
  const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  return {std::move(name), isFolder, isFolder ? 0 : size};
}

bool list_matches(const std::string& pattern, std::vector<DirectoryEntry>& entries) {
  WIN32_FIND_DATAA found{};
  const HANDLE first = FindFirstFileA(pattern.c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return false;
  const FindHandle search(first);
  do {
    entries.push_back(entry_of(found, found.cFileName));
  } while (FindNextFileA(search.get(), &found));
  return true;
}

bool list_matches_long(const std::string& pattern, std::vector<DirectoryEntry>& entries) {
  WIN32_FIND_DATAW found{};
  const HANDLE first = FindFirstFileW(extended_path(pattern).c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return false;
  const FindHandle search(first);
  do {
    entries.push_back(entry_of(found, narrow(found.cFileName)));
  } while (FindNextFileW(search.get(), &found));
  return true;
}

}  // namespace

bool path_exists(const std::string& path) {
  if (is_long_path(path)) return _waccess(extended_path(path).c_str(), 0) == 0;
  return _access(path.c_str(), 0) == 0;
}

bool is_symbolic_link(const std::string&) { return false; }

void clear_attributes(const std::string& path) {
  const BOOL cleared =
      is_long_path(path) ? SetFileAttributesW(extended_path(path).c_str(), FILE_ATTRIBUTE_NORMAL)
                         : SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (cleared) return;
  const ErrorCode code = GetLastError();
  throw FileError(file_error_cause_for(code), full_path(path), code);
}

bool make_folder(const std::string& path, int& errnoValue) {
  const int result =
      is_long_path(path) ? _wmkdir(extended_path(path).c_str()) : _mkdir(path.c_str());
  return succeeded(result, errnoValue);
}

bool delete_file(const std::string& path, int& errnoValue) {
  const int result =
      is_long_path(path) ? _wremove(extended_path(path).c_str()) : std::remove(path.c_str());
  return succeeded(result, errnoValue);
}

bool replace_file(const std::string& from, const std::string& to, int& errnoValue,
                  ErrorCode& code) {
  const BOOL moved =
      is_long_path(from) || is_long_path(to)
          ? MoveFileExW(extended_path(from).c_str(), extended_path(to).c_str(),
                        MOVEFILE_REPLACE_EXISTING)
          : MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
  code = moved ? ERROR_SUCCESS : GetLastError();
  errnoValue = crt_errno_for(code);
  return moved != FALSE;
}

bool adopt_permissions(const std::string&, const std::string&, ErrorCode& code) {
  code = ERROR_SUCCESS;
  return true;
}

bool list_directory(const std::string& folder, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  if (folder.empty()) return false;
  const char last = folder.back();
  const std::string pattern = folder + (last == '\\' || last == '/' ? "*" : "\\*");
  return is_long_path(pattern) ? list_matches_long(pattern, entries)
                               : list_matches(pattern, entries);
}

}  // namespace mendkit::platform
