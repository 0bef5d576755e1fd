// The order in which the Linux stand-ins list a folder: the order NTFS keeps,
// so that a folder lists alike on both systems.
#pragma once

#include <vector>

#include "platform/directory.h"

namespace mendkit::platform {

// The listing of a folder from its named entries (without "." and ".."):
// ".", "..", then the names in the order of their upper-cased bytes.
std::vector<DirectoryEntry> listing_in_ntfs_order(std::vector<DirectoryEntry> named);

}  // namespace mendkit::platform
