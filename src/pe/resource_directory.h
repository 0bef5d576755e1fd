// The resource directory of a PE image, and the version resource found in it.
#pragma once

#include <cstdint>
#include <optional>

#include "pe/layout.h"
#include "pe/image_source.h"

namespace mendkit::pe {

// The directory has type, name and language levels, each a table of entries,
// leading to a data entry that gives the RVA and size of the resource's bytes.
inline constexpr std::uint16_t kVersionResourceType = 16;  // RT_VERSION
inline constexpr std::uint16_t kVersionResourceName = 1;   // VS_VERSION_INFO

// Where the version resource lies in the file. Of several languages the one
// chosen is the first present of: neutral (0), language, language with a
// neutral sublanguage, US English (0x0409), then the first entry; this is
// the order in which the Windows loader searches when no language is asked.
//
// The walk goes exactly three levels down, so a directory entry pointing
// back at a directory (a cycle) ends it rather than looping; every table and
// entry must lie inside the stored part of the resource section.
std::optional<Extent> find_version_resource(ImageSource& source, const ImageLayout& layout,
                                            std::uint16_t language);

}  // namespace mendkit::pe
