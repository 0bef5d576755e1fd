// Whether the installation's volume has room for the update: worked out
// before the first write, so a disk that would fill midway changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/held_folder.h"

namespace mendkit {

// What the run will take of the volume, added up target by target.
class SpaceNeeded {
 public:
  explicit SpaceNeeded(std::uint64_t allocationUnit) : unit_(allocationUnit ? allocationUnit : 1) {}

  // A target of newSize bytes replacing oldSize (0: none). The largest new
  // file counts once more: its temporary and the old file exist together.
  void add_file(std::uint64_t newSize, std::uint64_t oldSize, bool exists);
  void add_folder();

  std::uint64_t bytes() const;
  std::uint64_t files() const { return files_ + 1; }  // the temporary beside its target

 private:
  std::uint64_t rounded(std::uint64_t size) const { return (size + unit_ - 1) / unit_ * unit_; }

  std::uint64_t unit_;
  std::uint64_t added_ = 0;
  std::uint64_t freed_ = 0;
  std::uint64_t largest_ = 0;
  std::uint64_t files_ = 0;
};

// Empty when the volume has room, else the text that says it does not:
// "Not enough free disk space to install this update.\nNeeded: %s,
// available: %s", sizes in MB with one decimal.
std::string space_refusal(const SpaceNeeded& needed, const platform::VolumeSpace& available);

}  // namespace mendkit
