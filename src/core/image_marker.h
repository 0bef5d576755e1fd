// The data-offset marker in this program's image, which the packer stamps,
// in each copy it makes, with the file offset of that copy's payload.
#pragma once

#include <cstddef>
#include <string>

namespace mendkit {

// The marker's 26 characters:
//   unstamped (as built): "patch update data" + 9 characters without "z"
//   stamped:              "patch update data" + "z" + offset as "%8X"
inline constexpr std::size_t kDataOffsetMarkerLength = 26;

// The marker exactly as it stands in this program's image: unstamped in a
// build, stamped in a patch executable.
std::string image_data_offset_marker();

// What this program can read beyond the raw payload, as a text that stands
// in its image right after the marker's terminating zero: "reads:" and a
// list of capabilities, each after one blank. A packer gives a payload that
// needs a capability only to a program whose marker is followed by a list
// holding it (programs built before have none, or an older text there).
inline constexpr const char* kCapabilityPrefix = "reads:";
// A compressed payload: one zstd stream in flagged data blocks, its records
// checksummed.
inline constexpr const char* kStreamPayloadCapability = "zstd-stream-1";
// A delta record: a delta against the installed file, in data blocks
// outside the stream, applied after the installed file was checked.
inline constexpr const char* kDeltaPayloadCapability = "delta-1";
std::string image_capability_text();

}  // namespace mendkit
