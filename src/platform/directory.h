// Folders: the process's current directory, listing it, and a short pause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system_error.h"

namespace mendkit::platform {

struct DirectoryEntry {
  std::string name;
  bool isFolder = false;
  std::uint64_t size = 0;  // files only
};

// The current directory, or the code of the failure.
[[nodiscard]] ErrorCode get_current_directory(std::string& folder);
// Makes folder the current directory.
[[nodiscard]] ErrorCode set_current_directory(const std::string& folder);

// Every entry of the current directory, hidden ones included, "." and ".."
// first. Windows lists in the file system's order; on Linux the names follow
// in the order of their upper-cased bytes, the order NTFS keeps, so a folder
// lists alike on both. The code when the listing cannot be started.
[[nodiscard]] ErrorCode list_current_directory(std::vector<DirectoryEntry>& entries);

// True when the file system has an entry (file or folder) at path.
bool entry_exists(const std::string& path);

void sleep_milliseconds(unsigned milliseconds);

}  // namespace mendkit::platform
