#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>

#include "platform/directory.h"

namespace mendkit::platform {

namespace {

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// NTFS orders names by their upper-cased characters; names that differ only
// in case (possible here, not there) then follow by their raw bytes.
bool listing_order(const DirectoryEntry& a, const DirectoryEntry& b) {
  const auto less = [](char x, char y) {
    return upper(static_cast<unsigned char>(x)) < upper(static_cast<unsigned char>(y));
  };
  if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                   less)) {
    return true;
  }
  if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(),
                                   less)) {
    return false;
  }
  return a.name < b.name;
}

struct DirCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

bool get_current_directory(std::string& folder) {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return false;
  folder = buffer;
  return true;
}

bool set_current_directory(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

bool list_current_directory(std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::unique_ptr<DIR, DirCloser> directory(::opendir("."));
  if (!directory) return false;
  std::vector<DirectoryEntry> named;
  while (const dirent* item = ::readdir(directory.get())) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) continue;  // vanished, or a dangling link
    named.push_back({name, S_ISDIR(info.st_mode), static_cast<std::uint64_t>(info.st_size)});
  }
  std::sort(named.begin(), named.end(), listing_order);
  entries.push_back({".", true, 0});
  entries.push_back({"..", true, 0});
  entries.insert(entries.end(), named.begin(), named.end());
  return true;
}

bool entry_exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

void sleep_milliseconds(unsigned milliseconds) {
  timespec pause{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

}  // namespace mendkit::platform
