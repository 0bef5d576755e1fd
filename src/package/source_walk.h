// The source folder walked once, depth first in listing order: every file
// that goes into the patch, with the name it is stored under.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/stored_name.h"

namespace mendkit {

struct SourceFile {
  std::string fullPath;
  std::string storedName;  // "\a\b.txt": backslashes whatever built it
  std::uint64_t size = 0;  // as listed
};

struct SourceWalk {
  std::vector<SourceFile> files;
  std::string failure;  // what ended the walk; empty when it completed
};

// Called before each file is looked at, with its 1-based number and its
// stored name: the counting pass's status lines.
using FileShown = std::function<void(std::uint32_t number, const std::string& storedName)>;

// The largest file a payload's records can carry.
inline constexpr std::uint64_t kLargestStoredFile = 0xFFFFFFFFu;

// Walks root (an absolute folder; the walk changes the current folder),
// leaving out ".app" folders and ".dmg" files. A file the installer of the
// given rules would refuse or misread, or one of 4 GiB or more, ends the
// walk with its refusal before anything of the payload is written.
SourceWalk walk_source_folder(const std::string& root, NameRules installerRules,
                              const FileShown& shown);

// The refusal of a file too large for a payload; empty when it fits.
std::string file_size_refusal(std::uint64_t size, const std::string& fullPath);

}  // namespace mendkit
