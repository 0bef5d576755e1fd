// The data-offset marker: a 26-character text in the program's constant data
// that the builder overwrites, in the copy it makes, with the file offset at
// which the payload begins.
//
//   unstamped (as built): "patch update data" + 9 characters without "z"
//   stamped:              "patch update data" + "z" + offset as "%8X"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mendkit {

inline constexpr std::size_t kDataOffsetMarkerLength = 26;

// Texts that sort below this one were never stamped.
inline constexpr const char* kPackerReferenceText = "patch update data location";

// The marker exactly as it stands in this program's image: unstamped in a
// build, stamped in a patch executable.
std::string image_data_offset_marker();

// Finds the first occurrence of markerText's 26 characters in image and
// overwrites its separator and offset field with "z" and offset as "%8X".
// False when the marker text does not occur; the image is then unchanged.
bool stamp_data_offset(std::vector<std::uint8_t>& image, const std::string& markerText,
                       std::uint32_t offset);

// The payload offset the marker text holds: 0 when it holds no "z" (no
// payload), 0xFFFFFFFF when no hexadecimal number follows the first "z".
// dataOffset is the caller's cache: a non-zero value is returned as it is,
// and a non-zero result is stored in it (a 0 is worked out again each time).
std::uint32_t patch_data_offset(const std::string& markerText, std::int32_t& dataOffset);

// True when markerText was never stamped, so the program starts as a packer.
bool marker_selects_packer(const std::string& markerText);

}  // namespace mendkit
