// The file-system operations the installer performs in an installation
// folder: existence, attributes, folders, deletion, renaming and listing.
#pragma once

#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/system_error.h"

namespace mendkit::platform {

// Failures answer the system code (kSuccess is 0). On Windows a path of 248
// characters or more goes to the wide functions in its extended (\\?\) form,
// so names beyond MAX_PATH work.
//
// True when there is a file or a folder at path. On Linux a symbolic link
// counts even when what it names is missing.
bool path_exists(const std::string& path);

// True when path is itself a symbolic link (Linux). Windows answers false:
// there a link is opened as the file it names.
bool is_symbolic_link(const std::string& path);

// Clears every attribute of an existing file, so it can be written and
// replaced: Windows makes it a normal file; Linux adds owner write to its
// mode and leaves a symbolic link alone. A refusal raises FileError.
void clear_attributes(const std::string& path);

// Creates a folder (its parent must exist); an existing one answers 183
// (ERROR_ALREADY_EXISTS) on Windows and 80 (ERROR_FILE_EXISTS) on Linux.
[[nodiscard]] ErrorCode make_folder(const std::string& path);

[[nodiscard]] ErrorCode delete_file(const std::string& path);

// Renames from to to in one step, replacing a file at to (on Linux a
// symbolic link at to is replaced, not followed).
[[nodiscard]] ErrorCode replace_file(const std::string& from, const std::string& to);

// Gives path the permission bits of the regular file model plus owner
// write, so a file's replacement keeps its permissions and stays writable.
// Nothing happens when model is missing or not a regular file (a symbolic
// link is not followed), nor on Windows.
[[nodiscard]] ErrorCode adopt_permissions(const std::string& path, const std::string& model);

// Every entry of folder, hidden ones, "." and ".." included. Windows lists
// them as the file system does; Linux gives "." and ".." first and then the
// order NTFS keeps (see list_current_directory).
[[nodiscard]] ErrorCode list_directory(const std::string& folder,
                                       std::vector<DirectoryEntry>& entries);

}  // namespace mendkit::platform
