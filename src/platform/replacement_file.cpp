// The new content of a target, written beside it and renamed over it.
#include "platform/replacement_file.h"

#include "platform/file_error.h"
#include "platform/file_system.h"

namespace mendkit::platform {

namespace {

// Held without being emptied: the old content stays until the rename.
constexpr OpenMode kHoldForReplacement{FileAccess::write, FileShare::none,
                                       FileCreate::openExisting};

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

ErrorCode ReplacementFile::open(const std::string& target) noexcept {
  discard();
  target_ = target;
  if (path_exists(target) && !is_symbolic_link(target)) {
    if (const ErrorCode error = targetFile_.open(target, kHoldForReplacement)) return error;
  }
  const std::string temporary = target + kSuffix;
  if (const ErrorCode error = temporaryFile_.open(temporary, kCreateExclusive)) {
    targetFile_.close();
    return error;
  }
  temporary_ = temporary;
  return error::kSuccess;
}

void ReplacementFile::write(const void* data, std::size_t count) {
  try {
    temporaryFile_.write(data, count);
  } catch (const FileError& failure) {
    throw FileError(failure.cause(), full_path(target_), failure.system_code());
  }
}

ErrorCode ReplacementFile::commit() noexcept {
  if (!temporaryFile_.is_open()) return error::kInvalidHandle;
  temporaryFile_.close();
  targetFile_.close();
  ErrorCode error = adopt_permissions(temporary_, target_);
  if (error == error::kSuccess) error = replace_file(temporary_, target_);
  if (error != error::kSuccess) {
    discard();
    return error;
  }
  temporary_.clear();
  return error::kSuccess;
}

void ReplacementFile::discard() noexcept {
  temporaryFile_.close();
  targetFile_.close();
  if (temporary_.empty()) return;
  static_cast<void>(delete_file(temporary_));  // best effort: nothing else to report it to
  temporary_.clear();
}

}  // namespace mendkit::platform
