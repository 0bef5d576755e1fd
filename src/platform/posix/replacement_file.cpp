// Replacing a file on Linux: openat without following links, an exclusive
// create, the old owner, group and mode given by descriptor, then renameat.
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errno_codes.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/flush_pool.h"

namespace mendkit::platform {

namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }
int folder_fd(const HeldFolder& folder) { return static_cast<int>(folder.handle()); }

// Holds the regular file name in folder against other writers, untouched;
// info takes what it was when held.
ErrorCode hold_target(const HeldFolder& folder, const std::string& name, std::intptr_t& held,
                      struct stat& info) {
  // O_NOFOLLOW makes a link at name fail with ELOOP instead of being followed, and O_NONBLOCK
  // makes a fifo with no reader fail with ENXIO instead of blocking.
  const int fd = ::openat(folder_fd(folder), name.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // Both mean something other than a regular file stands there, so they are refused like the
  // S_ISREG check below; last_error would call ELOOP a missing path.
  if (fd < 0) return errno == ELOOP || errno == ENXIO ? error::kAccessDenied : last_error();
  ErrorCode code = error::kSuccess;
  if (::fstat(fd, &info) != 0) {
    code = last_error();
  } else if (!S_ISREG(info.st_mode)) {
    code = error::kAccessDenied;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Any flock failure counts as a sharing violation; LOCK_NB makes a lock held elsewhere fail at
    // once instead of waiting.
    code = error::kSharingViolation;
  }
  // On failure held is left alone, so target_ in open() stays kClosed.
  if (code != error::kSuccess) {
    ::close(fd);
    return code;
  }
  held = fd;
  return error::kSuccess;
}

}  // namespace

ErrorCode ReplacementFile::open(const HeldFolder& folder, const std::string& name) noexcept {
  // Discarding first lets the object be reused; folder is kept by pointer and must outlive the
  // object.
  discard();
  folder_ = &folder;
  name_ = name;
  // Specials are told by a look, never opened.
  switch (folder.kind_of(name)) {
    case EntryKind::file: {
      struct stat old {};
      if (const ErrorCode code = hold_target(folder, name, target_, old)) return code;
      oldMode_ = old.st_mode;
      oldOwner_ = old.st_uid;
      oldGroup_ = old.st_gid;
      break;
    }
    case EntryKind::folder:
    case EntryKind::special: return error::kAccessDenied;
    case EntryKind::link:  // replaced by the rename, never opened
    // Here target_ stays kClosed, so give_old_permissions does nothing and the new file keeps mode
    // 0666 less the umask.
    case EntryKind::none: break;
  }
  const ErrorCode code = create_temporary();
  // Drops the target held above, so a failed open leaves no lock behind.
  if (code != error::kSuccess) close_files();
  return code;
}

ErrorCode ReplacementFile::create_temporary() noexcept {
  // A clash with an existing name (astronomically unlikely) draws again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string temporary = temporary_name();
    // O_EXCL fails with EEXIST when anything already has the name, even a dangling link, so no
    // existing file is ever taken over.
    const int fd = ::openat(folder_fd(*folder_), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporaryFile_ = fd;
      temporary_ = temporary;
      return error::kSuccess;
    }
    // Other errors stop at once; after eight EEXIST clashes last_error gives kFileExists.
    if (errno != EEXIST) break;
  }
  return last_error();
}

void ReplacementFile::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    // A closed slot takes the error path, so writing after a commit or a failed open throws
    // kInvalidHandle.
    const ssize_t put = temporaryFile_ == kClosed
                            ? -1
                            : ::write(fd_of(temporaryFile_), bytes + done, count - done);
    // EINTR retries the same remainder; a short write advances done and loops for the rest.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const ErrorCode code = put == 0 ? error::kDiskFull
                             : temporaryFile_ == kClosed ? error::kInvalidHandle
                                                         : last_error();
      throw FileError(file_error_cause_for(code), folder_->path_of(name_), code);
    }
    done += static_cast<std::size_t>(put);
  }
}

ErrorCode ReplacementFile::give_old_permissions() noexcept {
  if (target_ == kClosed) return error::kSuccess;
  // Owner and group first: changing them clears set-user-id, which the
  // mode then restores. Only root may give a file away; others keep theirs.
  if (::fchown(fd_of(temporaryFile_), oldOwner_, oldGroup_) != 0 && errno != EPERM) {
    return last_error();
  }
  // Only the permission bits are kept, plus owner write: an old mode of 0100444 gives 0444 | 0200
  // = 0644.
  if (::fchmod(fd_of(temporaryFile_), (oldMode_ & 07777) | S_IWUSR) != 0) return last_error();
  return error::kSuccess;
}

ErrorCode ReplacementFile::commit(bool flushFirst) noexcept {
  if (temporaryFile_ == kClosed) return error::kInvalidHandle;
  ErrorCode code = error::kSuccess;
  if (flushFirst && ::fdatasync(fd_of(temporaryFile_)) != 0) code = last_error();
  if (code == error::kSuccess) code = give_old_permissions();
  // close_files runs whatever the earlier steps gave, closing the old target's descriptor, and
  // with it its lock, or the caller's held file before the rename.
  close_files();
  if (code == error::kSuccess) code = folder_->rename(temporary_, name_);
  return settle(code);
}

ErrorCode ReplacementFile::commit(FlushPool& later) noexcept {
  if (temporaryFile_ == kClosed) return error::kInvalidHandle;
  ErrorCode code = give_old_permissions();
  if (code == error::kSuccess) code = folder_->rename(temporary_, name_);
  if (code != error::kSuccess) {
    close_files();
    return settle(code);
  }
  // Taken out first so close_files leaves it open; from here later owns the descriptor.
  const std::intptr_t renamed = std::exchange(temporaryFile_, kClosed);
  close_files();
  temporary_.clear();  // it is the target now
  later.add(renamed, folder_->path_of(name_));
  return error::kSuccess;
}

ErrorCode ReplacementFile::commit_releasing(FlushPool& later) noexcept {
  if (temporaryFile_ == kClosed) return error::kInvalidHandle;
  if (held_ != nullptr || target_ == kClosed) return commit(false);  // nothing of ours to let go
  ErrorCode code = give_old_permissions();
  ::close(fd_of(std::exchange(temporaryFile_, kClosed)));
  if (code == error::kSuccess) code = folder_->rename(temporary_, name_);
  // Taken out so settle's discard cannot close it again; on success later owns it, on failure it
  // is closed here.
  const std::intptr_t old = std::exchange(target_, kClosed);
  if (code == error::kSuccess) {
    later.release(old);
  } else {
    ::close(fd_of(old));
  }
  return settle(code);
}

ErrorCode flush_and_close(std::intptr_t file) noexcept {
  // The file is closed even if the sync failed, and the sync's code is returned; close errors are
  // dropped.
  const ErrorCode code = ::fdatasync(fd_of(file)) == 0 ? error::kSuccess : last_error();
  ::close(fd_of(file));
  return code;
}

void close_file(std::intptr_t file) noexcept { ::close(fd_of(file)); }

void ReplacementFile::close_files() noexcept {
  if (temporaryFile_ != kClosed) ::close(fd_of(temporaryFile_));
  if (held_ != nullptr) {
    held_->close();  // the caller's file, and so target_
  } else if (target_ != kClosed) {
    ::close(fd_of(target_));
  }
  // With both slots cleared, a second call, as settle's discard makes after a failed rename, does
  // nothing.
  temporaryFile_ = target_ = kClosed;
  held_ = nullptr;
}

}  // namespace mendkit::platform
