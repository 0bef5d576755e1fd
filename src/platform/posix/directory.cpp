// Folders on Linux: the current directory and its listing in NTFS order.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/directory.h"
#include "platform/errno_codes.h"
#include "platform/posix/listing_order.h"

namespace mendkit::platform {

namespace {

// Lets unique_ptr close the listing on every return, the early ones included.
struct DirCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

ErrorCode get_current_directory(std::string& folder) {
  // A current path longer than this buffer makes getcwd fail, and that failure is what the caller
  // gets.
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return last_error();
  folder = buffer;
  return error::kSuccess;
}

ErrorCode set_current_directory(const std::string& folder) {
  return ::chdir(folder.c_str()) == 0 ? error::kSuccess : last_error();
}

ErrorCode list_current_directory(std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::unique_ptr<DIR, DirCloser> directory(::opendir("."));
  if (!directory) return last_error();
  std::vector<DirectoryEntry> named;
  while (const dirent* item = ::readdir(directory.get())) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // stat follows links, so a link to a folder is listed as a folder, with the size of what it
    // names.
    if (::stat(name.c_str(), &info) != 0) continue;  // vanished, or a dangling link
    named.push_back({name, S_ISDIR(info.st_mode), static_cast<std::uint64_t>(info.st_size)});
  }
  entries = listing_in_ntfs_order(std::move(named));
  return error::kSuccess;
}

bool entry_exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

void sleep_milliseconds(unsigned milliseconds) {
  // Whole seconds and the rest in nanoseconds: 1500 becomes 1 s and 500000000 ns.
  timespec pause{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted sleep leaves the time still owed in pause, so the loop sleeps only for the
  // rest.
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

}  // namespace mendkit::platform
