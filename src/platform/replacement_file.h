// New content for a file, written beside it and put in place with one
// replacing rename, so the target is never left half-written.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file.h"
#include "platform/system_error.h"

namespace mendkit::platform {

// The target keeps its old content (or stays absent) unless commit()
// succeeds.
class ReplacementFile {
 public:
  // Appended to the target's name for the file the new content goes to:
  // short, so a long target name still fits, and never ending in ".exe".
  static constexpr const char* kSuffix = ".mk~";

  ReplacementFile() = default;
  // Without a successful commit: closes and removes the temporary file.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Holds an existing target (not a symbolic link) open for writing,
  // exclusively and untouched, until commit, so a target in use or denied is
  // refused now; then creates the temporary file target + kSuffix
  // exclusively. The code of the open that failed; nothing is then left
  // behind.
  [[nodiscard]] ErrorCode open(const std::string& target) noexcept;

  // Appends to the new content. A refusal raises FileError naming the target.
  void write(const void* data, std::size_t count);

  // Closes both files, gives the new content the old target's permissions
  // (see adopt_permissions) and renames it over the target. On a failure
  // the temporary file is removed and the target keeps its old content.
  [[nodiscard]] ErrorCode commit() noexcept;

 private:
  void discard() noexcept;

  std::string target_;
  std::string temporary_;  // empty once renamed or removed
  File targetFile_;       // the old target, held against other writers
  File temporaryFile_;
};

}  // namespace mendkit::platform
