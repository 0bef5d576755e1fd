// New content for a file, written beside it under a temporary name and put
// in place with one replacing rename, so the target is never left half-written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/held_folder.h"
#include "platform/system_error.h"

namespace mendkit::platform {

class File;
class FlushPool;

// The target keeps its old content (or stays absent) unless commit()
// succeeds. Everything happens inside the held folder, by name: no link is
// followed, the temporary file is created exclusively under a fresh name no
// other file has, and the only existing file opened for writing is the target.
class ReplacementFile {
 public:
  // Temporary names: the prefix, 16 random hexadecimal digits, the suffix.
  // Short, so that a target name of any allowed length has one beside it.
  static constexpr const char* kTemporaryPrefix = "~mk";
  static constexpr const char* kTemporarySuffix = ".tmp";
  static std::string temporary_name();

  ReplacementFile() = default;
  // Without a successful commit: closes and removes the temporary file.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Holds an existing target name in folder (a regular file; a link there is
  // replaced, not followed) open for writing, exclusively and untouched, so
  // a target in use or denied is refused now; anything else that stands there
  // (a folder, a fifo, a device) is refused with error::kAccessDenied. Then
  // creates the temporary file. The code of the step that failed; nothing
  // is then left behind.
  [[nodiscard]] ErrorCode open(const HeldFolder& folder, const std::string& name) noexcept;

  // As open(), for a target the caller holds already (opened for reading
  // with writers refused, HeldFolder::open_for_reading): it is not opened
  // again, and the new file takes its permissions from held. held stays
  // open until the commit (or the end of this object), which closes it
  // right before the rename: no system replaces a file that is open.
  [[nodiscard]] ErrorCode open_over(const HeldFolder& folder, const std::string& name,
                                    File& held) noexcept;

  // Appends to the new content. A refusal raises FileError naming the target.
  void write(const void* data, std::size_t count);

  // Gives the new content the old target's permissions (Linux: its owner,
  // group and mode bits plus owner write), flushes it to disk when asked
  // (a run that flushes the whole volume before its record need not), closes
  // both and renames it over the target. On a failure the temporary file is
  // removed and the target keeps its old content.
  [[nodiscard]] ErrorCode commit(bool flushFirst = true) noexcept;
  // As commit(false), then hands the new file, still open, to later, which
  // flushes it to disk and closes it on a worker.
  [[nodiscard]] ErrorCode commit(FlushPool& later) noexcept;
  // As commit(false), but where the system lets an open file be renamed over
  // (Linux) the old target opened by open() stays open through the rename
  // and goes to later, whose worker closes it: that last close frees the
  // old blocks, which a disk mounted with discard and no journal discards
  // while the closing thread waits, and the run goes on meanwhile.
  [[nodiscard]] ErrorCode commit_releasing(FlushPool& later) noexcept;

 private:
  void discard() noexcept;
  // The temporary file beside the target, under a fresh name.
  ErrorCode create_temporary() noexcept;
  void close_files() noexcept;
  // After the rename: the temporary file is the target, or it goes.
  ErrorCode settle(ErrorCode renamed) noexcept;
#ifdef _WIN32
  // Renames the open temporary over the target, by its handle.
  ErrorCode rename_open_file() noexcept;
#else
  // The old target's owner, group and mode, given to the new file.
  ErrorCode give_old_permissions() noexcept;
#endif

  static constexpr std::intptr_t kClosed = -1;
  const HeldFolder* folder_ = nullptr;
  std::string name_;
  std::string temporary_;  // empty once renamed or removed
  std::intptr_t target_ = kClosed;  // the old target, held against other writers
  File* held_ = nullptr;            // the caller's file whose handle target_ is
  std::intptr_t temporaryFile_ = kClosed;
#ifndef _WIN32
  // The held target's mode, owner and group, as it was opened.
  unsigned oldMode_ = 0;
  unsigned oldOwner_ = 0;
  unsigned oldGroup_ = 0;
#endif
};

}  // namespace mendkit::platform
