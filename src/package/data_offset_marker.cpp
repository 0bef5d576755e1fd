// Finding the marker in a program image, stamping the payload's offset into
// it, and reading that offset back.
#include "package/data_offset_marker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

namespace mendkit {

bool stamp_data_offset(std::vector<std::uint8_t>& image, const std::string& markerText,
                       std::uint32_t offset) {
  // A shorter text could not hold the stem and the whole offset field.
  if (markerText.size() < kDataOffsetMarkerLength) return false;
  const auto pattern = markerText.substr(0, kDataOffsetMarkerLength);
  const auto found = std::search(image.begin(), image.end(),
                                 std::boyer_moore_horspool_searcher(pattern.begin(), pattern.end()));
  if (found == image.end()) return false;
  char field[16];
  // Writes "z" and the offset as eight space-padded uppercase hex digits, plus a zero that is not
  // copied. For example, 0x1A2B gives "z    1A2B".
  std::snprintf(field, sizeof field, "z%8X", static_cast<unsigned>(offset));
  // The 9 bytes replace the field just after the 17-byte stem. The image keeps its size.
  std::copy(field, field + 9, found + 17);
  return true;
}

namespace {

constexpr std::string_view kMarkerStem = "patch update data";
constexpr std::string_view kUnstampedField = " 00000000";

// Accepts what "%8X" writes: "z" and then eight characters, each a space, 0 to 9 or A to F.
bool is_offset_field(std::string_view field) {
  if (field.size() != 9 || field[0] != 'z') return false;
  for (const char c : field.substr(1)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!hex && c != ' ') return false;
  }
  return true;
}

}  // namespace

std::string find_marker_text(const std::vector<std::uint8_t>& image) {
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  // Each search restarts one byte past the last hit, so every copy of the stem is tried in order.
  for (auto at = bytes.find(kMarkerStem); at != std::string_view::npos;
       at = bytes.find(kMarkerStem, at + 1)) {
    const std::string_view candidate = bytes.substr(at, kDataOffsetMarkerLength);
    // A stem too near the end to hold a whole marker ends the search, since any later stem is
    // nearer still.
    if (candidate.size() < kDataOffsetMarkerLength) break;
    const std::string_view field = candidate.substr(kMarkerStem.size());
    if (field == kUnstampedField || is_offset_field(field)) return std::string(candidate);
  }
  return {};
}

namespace {

// Whether the zero-terminated text at list is a capability list naming
// capability.
bool list_names(std::vector<std::uint8_t>::const_iterator list,
                std::vector<std::uint8_t>::const_iterator end, std::string_view capability) {
  // The list is looked for in at most 256 bytes; without a zero among them it is not a list.
  constexpr std::ptrdiff_t kLongestList = 256;
  const auto limit = end - list > kLongestList ? list + kLongestList : end;
  const auto listEnd = std::find(list, limit, std::uint8_t{0});
  if (listEnd == limit) return false;
  const std::string text(list, listEnd);
  const std::string_view prefix = kCapabilityPrefix;
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  // Each name follows one space: the prefix then " a b" names a and b. A prefix followed by
  // anything but a space is no list.
  for (std::size_t pos = prefix.size(); pos < text.size();) {
    if (text[pos] != ' ') return false;
    const std::size_t next = std::min(text.find(' ', pos + 1), text.size());
    if (std::string_view(text).substr(pos + 1, next - pos - 1) == capability) return true;
    pos = next;
  }
  return false;
}

}  // namespace

bool image_can_read(const std::vector<std::uint8_t>& image, const std::string& markerText,
                    std::string_view capability) {
  if (markerText.size() < kDataOffsetMarkerLength) return false;
  std::string marker = markerText.substr(0, kDataOffsetMarkerLength);
  // The zero is part of the pattern, so the list must start right after the marker's terminating
  // zero.
  marker += '\0';
  const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end());
  // Every match is tried, since an earlier copy of the marker may lack a list.
  for (auto at = std::search(image.begin(), image.end(), searcher); at != image.end();
       at = std::search(at + 1, image.end(), searcher)) {
    if (list_names(at + static_cast<std::ptrdiff_t>(marker.size()), image.end(), capability)) {
      return true;
    }
  }
  return false;
}

std::uint32_t patch_data_offset(const std::string& markerText, std::int32_t& dataOffset) {
  // A cached 0xFFFFFFFF is held as -1 and comes back unchanged through the cast.
  if (dataOffset != 0) return static_cast<std::uint32_t>(dataOffset);
  // The stem holds no "z", so an unstamped marker gives 0 here.
  const auto separator = markerText.find('z');
  if (separator == std::string::npos) return 0;
  const std::string field = markerText.substr(separator + 1);
  unsigned value = 0;
  // "%8X" skips the padding spaces and reads up to eight hex digits, so "    1A2B" gives 0x1A2B.
  const std::uint32_t offset =
      std::sscanf(field.c_str(), "%8X", &value) == 1 ? value : 0xFFFFFFFFu;
  dataOffset = static_cast<std::int32_t>(offset);
  return offset;
}

bool marker_selects_packer(const std::string& markerText) {
  // After the shared stem and space, an unstamped "0" sorts below the "l" of "location", so this
  // is true. A stamped "z" sorts above the space, so this is false.
  return std::strcmp(markerText.c_str(), kPackerReferenceText) < 0;
}

}  // namespace mendkit
