// Reads a patch executable back for tests: its marker offset, header and
// every file record with the sizes of its data blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/patch_format.h"

namespace mendkit::test {

struct ReadEntry {
  std::string name;
  std::vector<std::uint32_t> blockSizes;  // as inflated, for compressed blocks
  std::string content;
  std::uint32_t compressedBlocks = 0;
};

struct ReadPayload {
  std::uint32_t offset = 0;      // from the stamped marker
  bool headerComplete = false;
  PatchHeader header;
  bool hasCount = false;
  std::uint32_t fileCount = 0;
  std::vector<ReadEntry> entries;
  bool endsCleanly = false;      // every record whole and nothing after the last
};

// The payload of the file at path, found through the marker stamped into it
// at markerAt (where the builder's own image holds its marker).
ReadPayload read_patch_file(const std::string& path, std::size_t markerAt);

// Where the running program's file holds its data-offset marker.
std::size_t own_marker_position();

}  // namespace mendkit::test
