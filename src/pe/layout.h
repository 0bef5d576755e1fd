// The headers of a PE image (PE32 or PE32+) that lead to its resources.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pe/image_source.h"

namespace mendkit::pe {

// The resource data directory and the section table, which maps relative
// virtual addresses (RVAs) to places in the file.
struct Section {
  std::uint32_t virtualAddress = 0;
  std::uint32_t rawSize = 0;    // bytes of the section stored in the file
  std::uint32_t rawOffset = 0;  // where they start in the file
};

struct ImageLayout {
  bool pe32Plus = false;
  std::uint32_t resourceRva = 0;  // 0 when the image has no resources
  std::uint32_t resourceSize = 0;
  std::vector<Section> sections;
};

// The layout of the image, or nothing when it is not a PE image or its
// headers do not lie inside the file.
std::optional<ImageLayout> read_image_layout(ImageSource& source);

// The bytes from rva to the end of the stored part of the section holding
// it, cut at the end of the file; nothing when no section stores rva.
std::optional<Extent> section_rest_at(const ImageLayout& layout, std::uint32_t rva,
                                      std::uint64_t fileSize);

// Where count bytes at rva lie in the file, when one section stores them all.
std::optional<Extent> file_extent_of(const ImageLayout& layout, std::uint32_t rva,
                                     std::uint32_t count, std::uint64_t fileSize);

}  // namespace mendkit::pe
