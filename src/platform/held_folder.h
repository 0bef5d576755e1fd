// A folder held open for a run, and what the installer does inside it by
// name, so that no link or reparse point below the installation folder is followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/system_error.h"

namespace mendkit::platform {

class File;

// What stands at a name in a folder, the entry itself (a link is not followed).
enum class EntryKind { none, file, folder, link, special };

// What the volume a folder is on has left for the caller.
struct VolumeSpace {
  std::uint64_t bytesAvailable = 0;
  std::uint64_t allocationUnit = 1;  // what the smallest file takes
  std::uint64_t filesAvailable = UINT64_MAX;  // Linux: free inodes
};

class HeldFolder {
 public:
  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Holds the folder at path. Links in path itself are followed, once: the
  // installation folder may well be reached through one.
  [[nodiscard]] ErrorCode open(const std::string& path);
  // Holds the subfolder name. A link or reparse point there is refused with
  // error::kStoppedOnSymlink, a file with error::kDirectory.
  [[nodiscard]] ErrorCode open_folder(const std::string& name, HeldFolder& folder) const;
  [[nodiscard]] ErrorCode make_folder(const std::string& name) const;

  // What stands at name; size, when given, takes a regular file's size (0
  // for anything else).
  EntryKind kind_of(const std::string& name, std::uint64_t* size = nullptr) const;
  // Whether the existing regular file name could be replaced now: opened
  // for writing with nobody else holding it (a read-only file whose
  // attributes this program may clear counts as replaceable). The code a
  // replacement would fail with, or kSuccess.
  [[nodiscard]] ErrorCode check_replaceable(const std::string& name) const;
  // Both at once, with one look where the system allows: what stands at
  // name (size as kind_of gives it) and, for a regular file, in replaceable
  // the code check_replaceable would answer (kSuccess for anything else).
  EntryKind inspect(const std::string& name, std::uint64_t& size, ErrorCode& replaceable) const;
  [[nodiscard]] ErrorCode free_space(VolumeSpace& space) const;
  // Opens the regular file name for reading into file, never through a
  // link, sharing it with readers only (on Windows also with a rename over
  // it), so nobody writes it while it is held. A link, folder or special
  // file there is refused with error::kAccessDenied; one held by a writer
  // with error::kSharingViolation.
  [[nodiscard]] ErrorCode open_for_reading(const std::string& name, File& file) const;
  // Gives the regular file name owner write (Linux) or no attributes
  // (Windows), when it lacks them; a refusal raises FileError naming it.
  void clear_attributes(const std::string& name) const;
  [[nodiscard]] ErrorCode delete_file(const std::string& name) const;
  // Renames from to to within this folder, replacing an entry at to (a link
  // there is replaced, not followed).
  [[nodiscard]] ErrorCode rename(const std::string& from, const std::string& to) const;
  // Every entry, "." and ".." first (Linux: then the order NTFS keeps).
  [[nodiscard]] ErrorCode list(std::vector<DirectoryEntry>& entries) const;
  // Only the names of the entries, in no particular order: no entry is
  // looked at on its own.
  [[nodiscard]] ErrorCode list_names(std::vector<std::string>& names) const;

  bool is_open() const noexcept { return handle_ != kClosed; }
  const std::string& path() const noexcept { return path_; }
  // The full path of name in this folder, as messages show it.
  std::string path_of(const std::string& name) const;
  std::intptr_t handle() const noexcept { return handle_; }
#ifdef _WIN32
  // The resolved, extended form of name in this folder, as far as paths
  // go: for the volume's own calls and messages; nothing is opened by it.
  std::wstring system_path_of(const std::string& name) const;
  const std::wstring& system_path() const noexcept { return systemPath_; }
#endif

 private:
  void close() noexcept;
#ifdef _WIN32
  // Calls visit(entry, name) for every entry of the folder, "." and ".." included.
  template <typename Visit>
  [[nodiscard]] ErrorCode each_entry(Visit visit) const;
#endif

  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::string path_;
#ifdef _WIN32
  std::wstring systemPath_;  // the folder's resolved \\?\ path
#endif
};

}  // namespace mendkit::platform
