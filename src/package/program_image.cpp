// Reading, checking and stamping the program image a patch is copied from.
#include "package/program_image.h"

#include <algorithm>

#include "package/data_offset_marker.h"

namespace mendkit {

bool ProgramImage::load(platform::File& source, const std::string& ownMarker) {
  const auto length = static_cast<std::uint32_t>(source.length());
  image_.resize(length);
  if (source.read(image_.data(), length) != length) return false;
  // An image shorter than two bytes is never taken as a Windows program.
  windows_ = image_.size() >= 2 && image_[0] == 'M' && image_[1] == 'Z';
  // For another program, the marker text is searched for in the loaded bytes.
  marker_ = ownMarker.empty() ? find_marker_text(image_) : ownMarker;
  return true;
}

bool ProgramImage::holds_marker() const {
  // Only the first kDataOffsetMarkerLength characters of the marker text are searched for. Shorter
  // marker text gives false.
  return marker_.size() >= kDataOffsetMarkerLength &&
         std::search(image_.begin(), image_.end(), marker_.begin(),
                     marker_.begin() + kDataOffsetMarkerLength) != image_.end();
}

bool ProgramImage::can_read(std::string_view capability) const {
  return image_can_read(image_, marker_, capability);
}

bool ProgramImage::stamp_and_write(platform::File& output) {
  // The payload is appended right after the image, so its offset is the image's length.
  if (!stamp_data_offset(image_, marker_, static_cast<std::uint32_t>(image_.size()))) return false;
  output.write(image_.data(), image_.size());
  // Swapping with an empty vector releases the image's memory, not just its contents.
  std::vector<std::uint8_t>().swap(image_);
  return true;
}

}  // namespace mendkit
