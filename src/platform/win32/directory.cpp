// Folders on the Windows API: the current directory and its listing.
#include <windows.h>

#include "platform/directory.h"

namespace mendkit::platform {

ErrorCode get_current_directory(std::string& folder) {
  char buffer[MAX_PATH];
  // GetCurrentDirectoryA answers the characters copied without the terminating zero, or the size
  // the buffer would need including it; so a length of MAX_PATH or more means the folder did not
  // fit and buffer holds nothing usable.
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  if (length == 0) return GetLastError();
  if (length >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  folder.assign(buffer, length);
  return ERROR_SUCCESS;
}

ErrorCode set_current_directory(const std::string& folder) {
  return SetCurrentDirectoryA(folder.c_str()) ? ERROR_SUCCESS : GetLastError();
}

ErrorCode list_current_directory(std::vector<DirectoryEntry>& entries) {
  entries.clear();
  WIN32_FIND_DATAA found{};
  // The pattern is taken relative to whatever folder is current at the call; when the search
  // fails, entries stays as cleared above.
  const HANDLE search = FindFirstFileA("*.*", &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError();
  do {
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The two 32-bit halves form the size: high 1 and low 16 give 4294967312. A folder is listed
    // with size 0.
    const std::uint64_t size =
        (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entries.push_back({found.cFileName, isFolder, isFolder ? 0 : size});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return ERROR_SUCCESS;
}

// FindFirstFileA takes wildcards, so a path containing "*" answers whether any entry matches it.
bool entry_exists(const std::string& path) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

void sleep_milliseconds(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace mendkit::platform
