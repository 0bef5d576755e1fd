// Adding up what an update takes of its volume, and saying when it is too much.
#include "install/space_check.h"

#include <algorithm>
#include <cstdio>

namespace mendkit {

namespace {

// Uses binary megabytes: for example, 1572864 bytes prints as "1.5 MB".
std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

// Sizes are rounded up to whole units: with a unit of 4096, 5000 bytes count as 8192. Only targets
// not yet there add a directory entry.
void SpaceNeeded::add_file(std::uint64_t newSize, std::uint64_t oldSize, bool exists) {
  added_ += rounded(newSize);
  freed_ += exists ? rounded(oldSize) : 0;
  largest_ = std::max(largest_, rounded(newSize));
  if (!exists) ++files_;
}

// A new folder takes one unit and one directory entry.
void SpaceNeeded::add_folder() {
  added_ += unit_;
  ++files_;
}

// Net growth is floored at zero, then the largest rounded new file is added once more.
std::uint64_t SpaceNeeded::bytes() const {
  return (added_ > freed_ ? added_ - freed_ : 0) + largest_;
}

std::string space_refusal(const SpaceNeeded& needed, const platform::VolumeSpace& available) {
  // Both the byte count and the directory-entry count must fit.
  if (needed.bytes() <= available.bytesAvailable && needed.files() <= available.filesAvailable) {
    return {};
  }
  return "Not enough free disk space to install this update.\nNeeded: " +
         megabytes(needed.bytes()) + ", available: " + megabytes(available.bytesAvailable);
}

}  // namespace mendkit
