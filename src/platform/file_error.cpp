// Mapping system error codes to file-error causes, and the error's messages.
#include "platform/file_error.h"

namespace mendkit::platform {

// Several system codes share one cause, grouped by what the user can do about them; any code not
// listed, unknown ones included, falls to generic, and only 0 gives none.
FileErrorCause file_error_cause_for(ErrorCode code) {
  using C = FileErrorCause;
  switch (code) {
    case 0: return C::none;
    case 2:     // ERROR_FILE_NOT_FOUND
    case 18:    // ERROR_NO_MORE_FILES
    case 1107:  // ERROR_DISK_CHANGE (volume changed)
      return C::fileNotFound;
    case 3:    // ERROR_PATH_NOT_FOUND
    case 15:   // ERROR_INVALID_DRIVE
    case 17:   // ERROR_NOT_SAME_DEVICE
    case 53:   // ERROR_BAD_NETPATH
    case 67:   // ERROR_BAD_NET_NAME
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
    case 206:  // ERROR_FILENAME_EXCED_RANGE
    case 267:  // ERROR_DIRECTORY
      return C::badPath;
    case 4:    // ERROR_TOO_MANY_OPEN_FILES
    case 36:   // ERROR_SHARING_BUFFER_EXCEEDED
    case 113:  // ERROR_NO_MORE_SEARCH_HANDLES
      return C::tooManyOpenFiles;
    case 5:    // ERROR_ACCESS_DENIED
    case 12:   // ERROR_INVALID_ACCESS
    case 19:   // ERROR_WRITE_PROTECT
    case 29:   // ERROR_WRITE_FAULT
    case 65:   // ERROR_NETWORK_ACCESS_DENIED
    // Codes for an entry that is already present are reported as a denial of access rather than as
    // a cause of their own.
    case 80:   // ERROR_FILE_EXISTS
    case 170:  // ERROR_BUSY
    case 183:  // ERROR_ALREADY_EXISTS
      return C::accessDenied;
    case 6:    // ERROR_INVALID_HANDLE
    case 11:   // ERROR_BAD_FORMAT
    case 193:  // ERROR_BAD_EXE_FORMAT
      return C::invalidFile;
    case 16:   // ERROR_CURRENT_DIRECTORY
    case 145:  // ERROR_DIR_NOT_EMPTY
      return C::removeCurrentDir;
    case 82:  // ERROR_CANNOT_MAKE
      return C::directoryFull;
    case 25:   // ERROR_SEEK
    case 24:   // ERROR_BAD_LENGTH
    case 27:   // ERROR_SECTOR_NOT_FOUND
    case 30:   // ERROR_READ_FAULT
    case 131:  // ERROR_NEGATIVE_SEEK
    case 132:  // ERROR_SEEK_ON_DEVICE
      return C::badSeek;
    case 21:    // ERROR_NOT_READY
    case 22:    // ERROR_BAD_COMMAND
    case 23:    // ERROR_CRC
    case 20:    // ERROR_BAD_UNIT
    case 31:    // ERROR_GEN_FAILURE
    case 1117:  // ERROR_IO_DEVICE
      return C::hardIO;
    case 32:  // ERROR_SHARING_VIOLATION
      return C::sharingViolation;
    case 33:   // ERROR_LOCK_VIOLATION
    case 158:  // ERROR_NOT_LOCKED
    case 167:  // ERROR_LOCK_FAILED
      return C::lockViolation;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return C::diskFull;
    case 38:  // ERROR_HANDLE_EOF
      return C::endOfFile;
    default: return C::generic;
  }
}

// Every text except the one for none carries "%1", which FileError's constructor replaces with the
// full path.
const char* file_error_cause_text(FileErrorCause cause) {
  using C = FileErrorCause;
  switch (cause) {
    case C::none: return "No error occurred.";
    case C::generic: return "An unknown error occurred while accessing %1.";
    case C::fileNotFound: return "%1 was not found.";
    case C::badPath: return "%1 contains an invalid path.";
    case C::tooManyOpenFiles:
      return "%1 could not be opened because there are too many open files.";
    case C::accessDenied: return "Access to %1 was denied.";
    case C::invalidFile: return "An invalid file handle was associated with %1.";
    case C::removeCurrentDir: return "%1 could not be removed because it is the current directory.";
    case C::directoryFull: return "%1 could not be created because the directory is full.";
    case C::badSeek: return "Seek failed on %1";
    case C::hardIO: return "A hardware I/O error was reported while accessing %1.";
    case C::sharingViolation: return "A sharing violation occurred while accessing %1.";
    case C::lockViolation: return "A locking violation occurred while accessing %1.";
    case C::diskFull: return "Disk full while accessing %1.";
    case C::endOfFile: return "An attempt was made to access %1 past its end.";
  }
  // Reached only for a value outside the enumerators, such as an integer cast to FileErrorCause;
  // it gives the same text as generic.
  return "An unknown error occurred while accessing %1.";
}

namespace {
// Copies text, putting path in place of each "%1"; a "%" not followed by "1", one at the very end
// included, is kept as it is. The inserted path is not scanned again, so a path that itself
// contains "%1" stays unchanged. For example, "%1 was not found." with path C:\a.txt gives
// "C:\a.txt was not found."
std::string replace_placeholder(const std::string& text, const std::string& path) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
      result += path;
      // Steps past the "1" as well, so the pair is consumed as one placeholder.
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}
}  // namespace

// message_ is built from path_, not from the path parameter, which has already been moved from by
// then; this relies on path_ being declared before message_, so reordering the members would break
// the message.
FileError::FileError(FileErrorCause cause, std::string path, ErrorCode systemCode)
    : cause_(cause),
      path_(std::move(path)),
      systemCode_(systemCode),
      message_(replace_placeholder(file_error_cause_text(cause), path_)) {}

}  // namespace mendkit::platform
