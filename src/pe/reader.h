// The version resource of a PE image, checked far enough that the queries
// of version_tree.h can rely on it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pe/image_source.h"

namespace mendkit::pe {

// A version tree is at most 64 KiB (its length is a 16-bit number); a
// resource far larger than that is taken as damaged rather than allocated.
inline constexpr std::uint32_t kMaxVersionResourceSize = 1u << 20;

// The bytes of the image's version resource (see resource_directory.h for
// the choice of language), or nothing when the image has none or it is
// damaged: a resource over kMaxVersionResourceSize, or whose root node does
// not fit in it.
std::optional<std::vector<std::uint8_t>> read_version_resource(ImageSource& source,
                                                               std::uint16_t language);

// The length the root node of a version resource declares (bytes 0 and 1).
std::uint16_t version_tree_length(const std::uint8_t* resource);

}  // namespace mendkit::pe
