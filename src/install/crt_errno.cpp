// The system code to errno table of the Microsoft C runtime, written with
// this platform's errno names so both builds log the same condition alike.
#include "install/crt_errno.h"

#include <cerrno>

namespace mendkit {

long crt_errno_for(platform::ErrorCode code) {
  switch (code) {
    case 0: return 0;
    case 2:     // ERROR_FILE_NOT_FOUND
    case 3:     // ERROR_PATH_NOT_FOUND
    case 15:    // ERROR_INVALID_DRIVE
    case 18:    // ERROR_NO_MORE_FILES
    case 53:    // ERROR_BAD_NETPATH
    case 67:    // ERROR_BAD_NET_NAME
    case 161:   // ERROR_BAD_PATHNAME
    case 206:   // ERROR_FILENAME_EXCED_RANGE
      return ENOENT;
    case 4: return EMFILE;  // ERROR_TOO_MANY_OPEN_FILES
    case 5:     // ERROR_ACCESS_DENIED
    case 16:    // ERROR_CURRENT_DIRECTORY
    case 33:    // ERROR_LOCK_VIOLATION
    case 65:    // ERROR_NETWORK_ACCESS_DENIED
    case 82:    // ERROR_CANNOT_MAKE
    case 83:    // ERROR_FAIL_I24
    case 108:   // ERROR_DRIVE_LOCKED
    case 132:   // ERROR_SEEK_ON_DEVICE
    case 158:   // ERROR_NOT_LOCKED
    case 167:   // ERROR_LOCK_FAILED
      return EACCES;
    case 6:     // ERROR_INVALID_HANDLE
    case 114:   // ERROR_INVALID_TARGET_HANDLE
    case 130:   // ERROR_DIRECT_ACCESS_HANDLE
      return EBADF;
    case 7:     // ERROR_ARENA_TRASHED
    case 8:     // ERROR_NOT_ENOUGH_MEMORY
    case 9:     // ERROR_INVALID_BLOCK
    case 1816:  // ERROR_NOT_ENOUGH_QUOTA
      return ENOMEM;
    case 10: return E2BIG;     // ERROR_BAD_ENVIRONMENT
    case 11: return ENOEXEC;   // ERROR_BAD_FORMAT
    case 17: return EXDEV;     // ERROR_NOT_SAME_DEVICE
    case 80:    // ERROR_FILE_EXISTS
    case 183:   // ERROR_ALREADY_EXISTS
      return EEXIST;
    case 89:    // ERROR_NO_PROC_SLOTS
    case 164:   // ERROR_MAX_THRDS_REACHED
    case 215:   // ERROR_NESTING_NOT_ALLOWED
      return EAGAIN;
    case 109: return EPIPE;    // ERROR_BROKEN_PIPE
    case 112: return ENOSPC;   // ERROR_DISK_FULL
    case 128:   // ERROR_WAIT_NO_CHILDREN
    case 129:   // ERROR_CHILD_NOT_COMPLETE
      return ECHILD;
    case 145: return ENOTEMPTY;  // ERROR_DIR_NOT_EMPTY
    default: break;
  }
  // ERROR_WRITE_PROTECT to ERROR_SHARING_BUFFER_EXCEEDED: sharing and locks.
  if (code >= 19 && code <= 36) return EACCES;
  // ERROR_INVALID_STARTING_CODESEG to ERROR_INFLOOP_IN_RELOC_CHAIN.
  if (code >= 188 && code <= 202) return ENOEXEC;
  return EINVAL;
}

}  // namespace mendkit
