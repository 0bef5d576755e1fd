// The version resource of an image: headers, resource directory, root node.
#include "pe/reader.h"

#include "pe/layout.h"
#include "pe/resource_directory.h"
#include "pe/version_tree.h"

namespace mendkit::pe {

// Reads bytes 0 and 1 as a little-endian 16-bit number; the caller must supply at least two bytes,
// which read_version_resource guarantees by refusing resources under kNodeHeaderSize.
std::uint16_t version_tree_length(const std::uint8_t* resource) {
  return static_cast<std::uint16_t>(resource[0] | resource[1] << 8);
}

std::optional<std::vector<std::uint8_t>> read_version_resource(ImageSource& source,
                                                               std::uint16_t language) {
  const auto layout = read_image_layout(source);
  if (!layout) return std::nullopt;
  const auto place = find_version_resource(source, *layout, language);
  // Both bounds are checked before allocating, so a damaged size cannot ask for a huge buffer.
  if (!place || place->size < kNodeHeaderSize || place->size > kMaxVersionResourceSize) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> resource(static_cast<std::size_t>(place->size));
  if (!source.read(place->offset, resource.data(), resource.size())) return std::nullopt;
  const std::uint16_t treeLength = version_tree_length(resource.data());
  // For example, a 100-byte resource whose root declares 120 bytes is refused.
  if (treeLength < kNodeHeaderSize || treeLength > resource.size()) return std::nullopt;
  return resource;
}

}  // namespace mendkit::pe
