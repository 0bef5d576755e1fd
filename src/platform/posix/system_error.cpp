// Linux stand-in for the system's error texts, so that messages read alike on
// both systems.
#include <cerrno>
#include <map>

#include "platform/errno_codes.h"
#include "platform/system_error.h"

namespace mendkit::platform {

// errno is translated into the Windows code for the same condition, and the
// English Windows text of each code the program can produce is kept here.
ErrorCode error_from_errno(int errnoValue) {
  // Several errno values share one Windows code, and EIO and any unlisted value fall to kIoDevice,
  // so a caller cannot tell them apart afterwards.
  switch (errnoValue) {
    // errno 0 maps to success, so last_error after a call that left errno at 0 reports no error.
    case 0: return error::kSuccess;
    case ENOENT: return error::kFileNotFound;
    case ENOTDIR:
    // ELOOP here reads as a path problem; hold_target turns the ELOOP of O_NOFOLLOW into access
    // denied before it reaches this.
    case ELOOP: return error::kPathNotFound;
    case EMFILE:
    case ENFILE: return error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    // EISDIR joins access denied, the code open() also gives for a folder standing at the target
    // name.
    case EISDIR: return error::kAccessDenied;
    case EBADF: return error::kInvalidHandle;
    case ENOMEM: return error::kNotEnoughMemory;
    case EROFS: return error::kWriteProtect;
    case ESPIPE: return error::kSeek;
    case ETXTBSY:
    // On Linux EWOULDBLOCK equals EAGAIN, so a nonblocking call that would wait also reads as a
    // sharing violation, matching hold_target's flock refusal.
    case EWOULDBLOCK: return error::kSharingViolation;
    case EDEADLK:
    case ENOLCK: return error::kLockViolation;
    case EEXIST: return error::kFileExists;
    case ENOSPC:
    case EDQUOT:
    // EFBIG, a file past its size limit, is reported as a full disk like ENOSPC and EDQUOT.
    case EFBIG: return error::kDiskFull;
    case ENAMETOOLONG: return error::kFilenameTooLong;
    case ENOTEMPTY: return error::kDirNotEmpty;
    case EBUSY: return error::kBusy;
    case EINVAL: return error::kInvalidParameter;
    case EPIPE: return error::kBrokenPipe;
    case ENOSYS: return error::kCallNotImplemented;
    case EOPNOTSUPP: return error::kNotSupported;
    // 17 has no constant in error, but system_error_text's table has a text for it.
    case EXDEV: return 17;  // ERROR_NOT_SAME_DEVICE
    case EIO:
    default: return error::kIoDevice;
  }
}

// errno is read at the call, so it must come before anything else that may set errno; hold_target
// calls it before close().
ErrorCode last_error() { return error_from_errno(errno); }

std::string system_error_text(ErrorCode code) {
  // Built once, on the first call, and shared by later ones; every code error_from_errno returns
  // has an entry here.
  static const std::map<ErrorCode, const char*> kTexts = {
      {0, "The operation completed successfully."},
      {1, "Incorrect function."},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {4, "The system cannot open the file."},
      {5, "Access is denied."},
      {6, "The handle is invalid."},
      {8, "Not enough memory resources are available to process this command."},
      {13, "The data is invalid."},
      {17, "The system cannot move the file to a different disk drive."},
      {19, "The media is write protected."},
      {23, "Data error (cyclic redundancy check)."},
      {25, "The drive cannot locate a specific area or track on the disk."},
      {29, "The system cannot write to the specified device."},
      {30, "The system cannot read from the specified device."},
      {32, "The process cannot access the file because it is being used by another process."},
      {33, "The process cannot access the file because another process has locked a portion of "
           "the file."},
      {38, "Reached the end of the file."},
      {39, "The disk is full."},
      {50, "The request is not supported."},
      {80, "The file exists."},
      {82, "The directory or file cannot be created."},
      {87, "The parameter is incorrect."},
      {109, "The pipe has been ended."},
      {112, "There is not enough space on the disk."},
      {120, "This function is not supported on this system."},
      {122, "The data area passed to a system call is too small."},
      {123, "The filename, directory name, or volume label syntax is incorrect."},
      {131, "An attempt was made to move the file pointer before the beginning of the file."},
      {145, "The directory is not empty."},
      {170, "The requested resource is in use."},
      {183, "Cannot create a file when that file already exists."},
      {206, "The filename or extension is too long."},
      {234, "More data is available."},
      {259, "No more data is available."},
      {267, "The directory name is invalid."},
      {681, "The create operation stopped after reaching a symbolic link."},
      {1009, "The configuration registry database is corrupt."},
      {1010, "The configuration registry key is invalid."},
      {1011, "The configuration registry key could not be opened."},
      {1012, "The configuration registry key could not be read."},
      {1013, "The configuration registry key could not be written."},
      {1015, "The registry is corrupted. The structure of one of the files containing registry "
             "data is corrupted, or the system's memory image of the file is corrupted, or the "
             "file could not be recovered because the alternate copy or log was absent or "
             "corrupted."},
      {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
      {1117, "The request could not be performed because of an I/O device error."},
  };
  const auto found = kTexts.find(code);
  // A code outside the table gives an empty string, the answer for a code the system has no text
  // for.
  if (found == kTexts.end()) return {};
  std::string text = found->second;
  // Each text gets the Windows line ending, so code 5 yields "Access is denied.\r\n" on both
  // systems.
  text.append("\r\n");
  return text;
}

}  // namespace mendkit::platform
