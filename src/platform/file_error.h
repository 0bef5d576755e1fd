// The one error the file layer raises: an operation on an already opened file
// that the system refused.
#pragma once

#include <exception>
#include <string>

#include "platform/system_error.h"

namespace mendkit::platform {

enum class FileErrorCause {
  none,
  generic,
  fileNotFound,
  badPath,
  tooManyOpenFiles,
  accessDenied,
  invalidFile,
  removeCurrentDir,
  directoryFull,
  badSeek,
  hardIO,
  sharingViolation,
  lockViolation,
  diskFull,
  endOfFile,
};

// The cause a system error code stands for.
FileErrorCause file_error_cause_for(ErrorCode code);

// The text shown for a cause; "%1" stands for the file's full path.
const char* file_error_cause_text(FileErrorCause cause);

// Carries the cause, the file's full path and the system code, and is
// reported in one place by the dialog's message dispatch.
class FileError : public std::exception {
 public:
  FileError(FileErrorCause cause, std::string path, ErrorCode systemCode);

  FileErrorCause cause() const noexcept { return cause_; }
  const std::string& path() const noexcept { return path_; }
  ErrorCode system_code() const noexcept { return systemCode_; }

  // The cause text with "%1" replaced by the full path.
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  FileErrorCause cause_;
  std::string path_;
  ErrorCode systemCode_;
  std::string message_;
};

}  // namespace mendkit::platform
