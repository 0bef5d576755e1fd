// The installer's file-system operations on Linux.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/errno_codes.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/posix/listing_order.h"

namespace mendkit::platform {

namespace {

// Owner write added to the permission bits of mode (setuid, setgid and
// sticky kept).
mode_t writable_permissions(mode_t mode) { return (mode & 07777) | S_IWUSR; }

[[noreturn]] void raise_for(const std::string& path, int errnoValue) {
  const ErrorCode code = error_from_errno(errnoValue);
  throw FileError(file_error_cause_for(code), full_path(path), code);
}

ErrorCode outcome(int result) { return result == 0 ? error::kSuccess : error_from_errno(errno); }

struct DirCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

// A symbolic link is an entry of its own, as rename(2) and unlink(2) treat
// it: it exists even when it names nothing, and clearing its attributes
// leaves what it names alone.
bool path_exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool is_symbolic_link(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

void clear_attributes(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) raise_for(path, errno);
  const mode_t wanted = writable_permissions(info.st_mode);
  // A link's own mode means nothing; a file already writable stays as it is.
  if (S_ISLNK(info.st_mode) || wanted == (info.st_mode & 07777)) return;
  if (::chmod(path.c_str(), wanted) != 0) raise_for(path, errno);
}

ErrorCode make_folder(const std::string& path) { return outcome(::mkdir(path.c_str(), 0777)); }

ErrorCode delete_file(const std::string& path) { return outcome(::unlink(path.c_str())); }

ErrorCode replace_file(const std::string& from, const std::string& to) {
  return outcome(std::rename(from.c_str(), to.c_str()));
}

ErrorCode adopt_permissions(const std::string& path, const std::string& model) {
  struct stat info {};
  if (::lstat(model.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return error::kSuccess;
  return outcome(::chmod(path.c_str(), writable_permissions(info.st_mode)));
}

ErrorCode list_directory(const std::string& folder, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::unique_ptr<DIR, DirCloser> directory(::opendir(folder.c_str()));
  if (!directory) return last_error();
  const int folderFd = ::dirfd(directory.get());
  std::vector<DirectoryEntry> named;
  while (const dirent* item = ::readdir(directory.get())) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    // What a link names decides folder and size.
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, 0) == 0) {
      const bool isFolder = S_ISDIR(info.st_mode);
      named.push_back({name, isFolder, isFolder ? 0 : static_cast<std::uint64_t>(info.st_size)});
    } else if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      named.push_back({name, false, 0});  // a link that names nothing
    }  // else it vanished meanwhile
  }
  entries = listing_in_ntfs_order(std::move(named));
  return error::kSuccess;
}

}  // namespace mendkit::platform
