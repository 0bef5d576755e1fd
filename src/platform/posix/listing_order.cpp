// Sorting folder entries in NTFS order.
#include "platform/posix/listing_order.h"

#include <algorithm>

namespace mendkit::platform {

namespace {

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// NTFS orders names by their upper-cased characters; names that differ only
// in case (possible here, not there) then follow by their raw bytes.
bool listing_order(const DirectoryEntry& a, const DirectoryEntry& b) {
  const auto less = [](char x, char y) {
    return upper(static_cast<unsigned char>(x)) < upper(static_cast<unsigned char>(y));
  };
  if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                   less)) {
    return true;
  }
  if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(),
                                   less)) {
    return false;
  }
  return a.name < b.name;
}

}  // namespace

std::vector<DirectoryEntry> listing_in_ntfs_order(std::vector<DirectoryEntry> named) {
  std::sort(named.begin(), named.end(), listing_order);
  std::vector<DirectoryEntry> entries{{".", true, 0}, {"..", true, 0}};
  entries.insert(entries.end(), named.begin(), named.end());
  return entries;
}

}  // namespace mendkit::platform
