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

bool ReplacementFile::open(const std::string& target, ErrorCode& error) noexcept {
  discard();
  target_ = target;
  error = error::kSuccess;
  if (path_exists(target) && !is_symbolic_link(target) &&
      !targetFile_.open(target, kHoldForReplacement, error)) {
    return false;
  }
  const std::string temporary = target + kSuffix;
  if (!temporaryFile_.open(temporary, kCreateExclusive, error)) {
    targetFile_.close();
    return false;
  }
  temporary_ = temporary;
  return true;
}

void ReplacementFile::write(const void* data, std::size_t count) {
  try {
    temporaryFile_.write(data, count);
  } catch (const FileError& failure) {
    throw FileError(failure.cause(), full_path(target_), failure.system_code());
  }
}

bool ReplacementFile::commit(ErrorCode& error) noexcept {
  if (!temporaryFile_.is_open()) {
    error = error::kInvalidHandle;
    return false;
  }
  temporaryFile_.close();
  targetFile_.close();
  int errnoValue = 0;
  if (!adopt_permissions(temporary_, target_, error) ||
      !replace_file(temporary_, target_, errnoValue, error)) {
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacementFile::discard() noexcept {
  temporaryFile_.close();
  targetFile_.close();
  if (temporary_.empty()) return;
  int ignored = 0;
  delete_file(temporary_, ignored);
  temporary_.clear();
}

}  // namespace mendkit::platform
