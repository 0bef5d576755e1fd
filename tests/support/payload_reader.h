// Reads a patch executable back for tests through the installer's own
// payload reader: its marker offset, header and every file with its content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/payload_plan.h"

namespace mendkit::test {

struct ReadEntry {
  std::string name;
  std::vector<std::uint32_t> blockSizes;  // the stored sizes of its data blocks
  std::string content;                    // decoded, for compressed payloads
  bool branchFilter = false;
};

struct ReadPayload {
  std::uint32_t offset = 0;      // from the stamped marker
  bool headerComplete = false;
  PatchHeader header;
  bool hasCount = false;
  PayloadKind kind = PayloadKind::raw;
  std::uint32_t fileCount = 0;
  std::vector<ReadEntry> entries;
  bool endsCleanly = false;      // every record read, checked and decoded
};

// The payload of the file at path, found through the marker stamped into it
// at markerAt (where the builder's own image holds its marker).
ReadPayload read_patch_file(const std::string& path, std::size_t markerAt);

// Where the running program's file holds its data-offset marker.
std::size_t own_marker_position();

}  // namespace mendkit::test
