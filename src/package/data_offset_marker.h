// Stamping and reading the data-offset marker (its text: core/image_marker.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/image_marker.h"

namespace mendkit {

// Texts that sort below this one were never stamped.
inline constexpr const char* kPackerReferenceText = "patch update data location";

// Finds the first occurrence of markerText's 26 characters in image and
// overwrites its separator and offset field with "z" and offset as "%8X".
// False when the marker text does not occur; the image is then unchanged.
bool stamp_data_offset(std::vector<std::uint8_t>& image, const std::string& markerText,
                       std::uint32_t offset);

// The marker text of another program's image: the first "patch update data"
// followed by an unstamped field (" 00000000") or a stamped one ("z" and
// eight characters of "%8X"); empty when the image holds none.
std::string find_marker_text(const std::vector<std::uint8_t>& image);

// True when image holds markerText followed by its zero and a capability
// list (core/image_marker.h) that names capability.
bool image_can_read(const std::vector<std::uint8_t>& image, const std::string& markerText,
                    std::string_view capability);

// The payload offset the marker text holds: 0 when it holds no "z" (no
// payload), 0xFFFFFFFF when no hexadecimal number follows the first "z".
// dataOffset is the caller's cache: a non-zero value is returned as it is,
// and a non-zero result is stored in it (a 0 is worked out again each time).
std::uint32_t patch_data_offset(const std::string& markerText, std::int32_t& dataOffset);

// True when markerText was never stamped, so the program starts as a packer.
bool marker_selects_packer(const std::string& markerText);

}  // namespace mendkit
