// Held folders on Linux: a descriptor per folder, and every operation
// relative to it (openat, mkdirat, renameat, unlinkat) with no link followed.
#include "platform/held_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/errno_codes.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/posix/listing_order.h"

namespace mendkit::platform {

namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// A name is one component: anything else would be resolved by the system,
// links and all.
bool is_plain_name(const std::string& name) {
  // "a/b", "..", "." and "" are turned away with kInvalidName by the callers, so each *at call
  // below looks up exactly one entry of the held folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

ErrorCode outcome(int result) { return result == 0 ? error::kSuccess : last_error(); }

struct DirCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using Listing = std::unique_ptr<DIR, DirCloser>;

// A listing of the held folder, on a descriptor of its own (reading moves it).
ErrorCode open_listing(int folder, Listing& listing) {
  // A fresh open of "." has its own file offset, so reading the listing never moves handle_.
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  // On success fdopendir owns fd and closedir closes it; on failure it stays ours and is closed
  // below.
  listing.reset(::fdopendir(fd));
  if (listing) return error::kSuccess;
  const ErrorCode code = last_error();
  ::close(fd);
  return code;
}

}  // namespace

HeldFolder::~HeldFolder() { close(); }

// exchange leaves other at kClosed, so its destructor closes nothing that this object now owns.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  // Without this check, self-assignment would close the descriptor and then take back kClosed.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kClosed);
    path_ = std::move(other.path_);
  }
  return *this;
}

void HeldFolder::close() noexcept {
  if (handle_ != kClosed) ::close(fd_of(handle_));
  handle_ = kClosed;
}

ErrorCode HeldFolder::open(const std::string& path) {
  close();
  // No O_NOFOLLOW: links in the given path are followed here, and only here.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  handle_ = fd;
  path_ = path;
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
  return error::kSuccess;
}

ErrorCode HeldFolder::open_folder(const std::string& name, HeldFolder& folder) const {
  if (!is_plain_name(name)) return error::kInvalidName;
  const int fd =
      ::openat(fd_of(handle_), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int cause = errno;
    // ENOTDIR may stand for a link as well as a file, so that case looks at the entry again
    // without following it.
    if (cause == ELOOP) return error::kStoppedOnSymlink;
    if (cause == ENOTDIR) {
      return kind_of(name) == EntryKind::link ? error::kStoppedOnSymlink : error::kDirectory;
    }
    return error_from_errno(cause);
  }
  // The target's earlier descriptor is closed before being overwritten.
  folder.close();
  folder.handle_ = fd;
  folder.path_ = path_of(name);
  return error::kSuccess;
}

ErrorCode HeldFolder::make_folder(const std::string& name) const {
  if (!is_plain_name(name)) return error::kInvalidName;
  // Mode 0777 is narrowed by the process umask, as mkdir always is.
  return outcome(::mkdirat(fd_of(handle_), name.c_str(), 0777));
}

EntryKind HeldFolder::kind_of(const std::string& name, std::uint64_t* size) const {
  struct stat info {};
  // Zeroed first, so every return other than a regular file leaves 0.
  if (size != nullptr) *size = 0;
  if (!is_plain_name(name) ||
      ::fstatat(fd_of(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryKind::none;
  }
  if (S_ISLNK(info.st_mode)) return EntryKind::link;
  if (S_ISDIR(info.st_mode)) return EntryKind::folder;
  if (!S_ISREG(info.st_mode)) return EntryKind::special;
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  return EntryKind::file;
}

ErrorCode HeldFolder::check_replaceable(const std::string& name) const {
  if (!is_plain_name(name)) return error::kInvalidName;
  std::uint64_t size = 0;
  ErrorCode replaceable = error::kSuccess;
  switch (inspect(name, size, replaceable)) {
    case EntryKind::none: return error::kFileNotFound;
    // A link at name is replaced by rename, not followed, so nothing stands in the way.
    case EntryKind::link: return error::kSuccess;
    case EntryKind::file: return replaceable;
    // Folders and special files count as not replaceable.
    default: return error::kAccessDenied;
  }
}

EntryKind HeldFolder::inspect(const std::string& name, std::uint64_t& size,
                              ErrorCode& replaceable) const {
  replaceable = error::kSuccess;
  size = 0;
  struct stat entry {};
  if (!is_plain_name(name) ||
      ::fstatat(fd_of(handle_), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryKind::none;
  }
  if (S_ISLNK(entry.st_mode)) return EntryKind::link;
  if (S_ISDIR(entry.st_mode)) return EntryKind::folder;
  if (!S_ISREG(entry.st_mode)) return EntryKind::special;
  size = static_cast<std::uint64_t>(entry.st_size);
  const uid_t self = ::geteuid();
  // Root (euid 0) may write any file, so the read-only shortcut applies only to others.
  if ((entry.st_mode & S_IWUSR) == 0 && self != 0) {
    // Read-only: clearing its attributes makes it writable, if it is ours.
    replaceable = entry.st_uid == self ? error::kSuccess : error::kAccessDenied;
    return EntryKind::file;
  }
  // O_WRONLY without O_TRUNC leaves the contents alone; O_NOFOLLOW and O_NONBLOCK cover a link or
  // fifo put at the name since the look above.
  const int fd =
      ::openat(fd_of(handle_), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    replaceable = errno == ELOOP || errno == ENXIO ? error::kAccessDenied : last_error();
    return EntryKind::file;
  }
  // An exclusive try-lock conflicts with any flock a File of this program holds on it, shared or
  // exclusive, so a file open for reading or writing there reads as a sharing violation; the lock
  // ends with the close.
  replaceable = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? error::kSuccess : error::kSharingViolation;
  ::close(fd);
  return EntryKind::file;
}

ErrorCode HeldFolder::open_for_reading(const std::string& name, File& file) const {
  if (!is_plain_name(name)) return error::kInvalidName;
  const int fd =
      ::openat(fd_of(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // ELOOP or ENXIO, a link or an entry that is no file to open, is refused with kAccessDenied as a
  // folder is.
  if (fd < 0) return errno == ELOOP || errno == ENXIO ? error::kAccessDenied : last_error();
  struct stat info {};
  ErrorCode code = error::kSuccess;
  if (::fstat(fd, &info) != 0) {
    code = last_error();
  } else if (!S_ISREG(info.st_mode)) {
    code = error::kAccessDenied;
  } else if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    code = error::kSharingViolation;  // a writer of this program holds it
  }
  if (code != error::kSuccess) {
    ::close(fd);
    return code;
  }
  // The descriptor, with its shared lock, goes to file; closing file ends the lock.
  file.adopt(fd, path_of(name));
  return error::kSuccess;
}

ErrorCode HeldFolder::free_space(VolumeSpace& space) const {
  struct statvfs volume {};
  if (::fstatvfs(fd_of(handle_), &volume) != 0) return last_error();
  // Example: f_frsize 4096 and f_bavail 1000 give 4096000 bytes available; f_bavail counts the
  // blocks left to unprivileged users.
  const std::uint64_t unit = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
  space.allocationUnit = unit != 0 ? unit : 1;
  space.bytesAvailable = static_cast<std::uint64_t>(volume.f_bavail) * space.allocationUnit;
  // A file system that counts no inodes (0 in all) has no limit on files.
  space.filesAvailable = volume.f_files == 0 ? UINT64_MAX : volume.f_favail;
  return error::kSuccess;
}

void HeldFolder::clear_attributes(const std::string& name) const {
  const auto refuse = [&](ErrorCode code) {
    throw FileError(file_error_cause_for(code), path_of(name), code);
  };
  if (!is_plain_name(name)) refuse(error::kInvalidName);
  // Only a regular file has attributes to clear: a link's own mode means
  // nothing, and a device is never opened. One owner can write is left alone.
  struct stat entry {};
  if (::fstatat(fd_of(handle_), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    refuse(last_error());
  }
  if (!S_ISREG(entry.st_mode) || (entry.st_mode & S_IWUSR) != 0) return;
  // Opened read-only, which needs no write permission, and with O_NOFOLLOW in case a link took the
  // name since the look above.
  const int fd = ::openat(fd_of(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) refuse(errno == ELOOP ? error::kStoppedOnSymlink : last_error());
  struct stat info {};
  ErrorCode code = error::kSuccess;
  // Checked again on the descriptor: the entry may have changed since fstatat, and fchmod then
  // acts on exactly what was opened.
  if (::fstat(fd, &info) != 0) {
    code = last_error();
  } else if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0 &&
             ::fchmod(fd, (info.st_mode & 07777) | S_IWUSR) != 0) {
    code = last_error();
  }
  ::close(fd);
  // The descriptor is closed before the throw, so a refusal leaks nothing.
  if (code != error::kSuccess) refuse(code);
}

ErrorCode HeldFolder::delete_file(const std::string& name) const {
  if (!is_plain_name(name)) return error::kInvalidName;
  // Flag 0: a folder is refused, not removed.
  return outcome(::unlinkat(fd_of(handle_), name.c_str(), 0));
}

ErrorCode HeldFolder::rename(const std::string& from, const std::string& to) const {
  if (!is_plain_name(from) || !is_plain_name(to)) return error::kInvalidName;
  // Both names are in this one folder: renameat replaces an entry at to in a single step.
  return outcome(::renameat(fd_of(handle_), from.c_str(), fd_of(handle_), to.c_str()));
}

ErrorCode HeldFolder::list(std::vector<DirectoryEntry>& entries) const {
  entries.clear();
  Listing directory;
  if (const ErrorCode code = open_listing(fd_of(handle_), directory)) return code;
  const int fd = ::dirfd(directory.get());
  std::vector<DirectoryEntry> named;
  while (const dirent* item = ::readdir(directory.get())) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // Links are not followed: a link is listed as a non-folder with its own size, unlike
    // list_directory.
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    const bool isFolder = S_ISDIR(info.st_mode);
    named.push_back({name, isFolder, isFolder ? 0 : static_cast<std::uint64_t>(info.st_size)});
  }
  entries = listing_in_ntfs_order(std::move(named));
  return error::kSuccess;
}

ErrorCode HeldFolder::list_names(std::vector<std::string>& names) const {
  names.clear();
  Listing directory;
  if (const ErrorCode code = open_listing(fd_of(handle_), directory)) return code;
  while (const dirent* item = ::readdir(directory.get())) names.emplace_back(item->d_name);
  return error::kSuccess;
}

std::string HeldFolder::path_of(const std::string& name) const {
  // Only a held "/" ends with a separator, since open strips the rest.
  if (!path_.empty() && path_.back() == '/') return path_ + name;
  return path_ + '/' + name;
}

}  // namespace mendkit::platform
