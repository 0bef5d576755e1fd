// Folders: the process's current directory, listing it, and a short pause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mendkit::platform {

struct DirectoryEntry {
  std::string name;
  bool isFolder = false;
  std::uint64_t size = 0;  // files only
};

// The current directory; false when it cannot be read.
bool get_current_directory(std::string& folder);
// Makes folder the current directory; false when that fails.
bool set_current_directory(const std::string& folder);

// Every entry of the current directory, hidden ones included, "." and ".."
// first. Windows lists in the file system's order; on Linux the names follow
// in the order of their upper-cased bytes, the order NTFS keeps, so a folder
// lists alike on both. False when the listing cannot be started.
bool list_current_directory(std::vector<DirectoryEntry>& entries);

// True when the file system has an entry (file or folder) at path.
bool entry_exists(const std::string& path);

void sleep_milliseconds(unsigned milliseconds);

}  // namespace mendkit::platform
