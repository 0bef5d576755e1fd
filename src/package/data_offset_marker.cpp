#include "package/data_offset_marker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace mendkit {

bool stamp_data_offset(std::vector<std::uint8_t>& image, const std::string& markerText,
                       std::uint32_t offset) {
  if (markerText.size() < kDataOffsetMarkerLength) return false;
  const auto pattern = markerText.substr(0, kDataOffsetMarkerLength);
  const auto found = std::search(image.begin(), image.end(),
                                 std::boyer_moore_horspool_searcher(pattern.begin(), pattern.end()));
  if (found == image.end()) return false;
  char field[16];
  std::snprintf(field, sizeof field, "z%8X", static_cast<unsigned>(offset));
  std::copy(field, field + 9, found + 17);
  return true;
}

std::uint32_t patch_data_offset(const std::string& markerText, std::int32_t& dataOffset) {
  if (dataOffset != 0) return static_cast<std::uint32_t>(dataOffset);
  const auto separator = markerText.find('z');
  if (separator == std::string::npos) return 0;
  const std::string field = markerText.substr(separator + 1);
  unsigned value = 0;
  const std::uint32_t offset =
      std::sscanf(field.c_str(), "%8X", &value) == 1 ? value : 0xFFFFFFFFu;
  dataOffset = static_cast<std::int32_t>(offset);
  return offset;
}

bool marker_selects_packer(const std::string& markerText) {
  return std::strcmp(markerText.c_str(), kPackerReferenceText) < 0;
}

}  // namespace mendkit
