// The data-offset marker as it stands in this program's image: a 26-character
// text that the packer overwrites, in each copy it makes, with the file offset
// at which that copy's payload begins.
//
//   unstamped (as built): "patch update data" + 9 characters without "z"
//   stamped:              "patch update data" + "z" + offset as "%8X"
#pragma once

#include <cstddef>
#include <string>

namespace mendkit {

inline constexpr std::size_t kDataOffsetMarkerLength = 26;

// The marker exactly as it stands in this program's image: unstamped in a
// build, stamped in a patch executable.
std::string image_data_offset_marker();

}  // namespace mendkit
