// The program file a patch is copied from: read whole, its marker found,
// and written out with the payload's offset stamped into that marker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace mendkit {

class ProgramImage {
 public:
  // Reads the whole file. ownMarker: the marker text of the running program
  // when the file is its own; empty for another program (a patch base),
  // whose marker is looked for in its image. False when the file holds
  // fewer bytes than its length.
  bool load(platform::File& source, const std::string& ownMarker);

  // A Windows program ("MZ"): the installer that reads its names is Windows.
  bool is_windows_program() const { return windows_; }
  // Whether the marker is in the image at all.
  bool holds_marker() const;
  // Whether the marker is followed by a capability list naming capability.
  bool can_read(std::string_view capability) const;

  // Stamps the offset of the payload that follows (the image's length) into
  // the marker and writes the image. False, with nothing written, when the
  // marker is not there.
  bool stamp_and_write(platform::File& output);

 private:
  std::vector<std::uint8_t> image_;
  std::string marker_;
  bool windows_ = false;
};

}  // namespace mendkit
