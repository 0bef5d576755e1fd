// What Windows file attributes say an entry is, decided in one place that
// every build tests: a reparse point (link, junction, mount point) is a link.
#pragma once

#include <cstdint>

#include "platform/held_folder.h"
#include "platform/system_error.h"

namespace mendkit::platform {

inline constexpr std::uint32_t kAttributeDirectory = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
inline constexpr std::uint32_t kAttributeDevice = 0x40;         // FILE_ATTRIBUTE_DEVICE
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT

constexpr EntryKind kind_from_attributes(std::uint32_t attributes) {
  if ((attributes & kAttributeReparsePoint) != 0) return EntryKind::link;
  if ((attributes & kAttributeDirectory) != 0) return EntryKind::folder;
  return (attributes & kAttributeDevice) != 0 ? EntryKind::special : EntryKind::file;
}

// What holding an entry of these attributes as a folder answers: only a
// plain folder is held; a link or junction is never passed through.
constexpr ErrorCode folder_hold_refusal(std::uint32_t attributes) {
  switch (kind_from_attributes(attributes)) {
    case EntryKind::folder: return error::kSuccess;
    case EntryKind::link: return error::kStoppedOnSymlink;
    default: return error::kDirectory;
  }
}

}  // namespace mendkit::platform
