// Windowed diffs: which region of the old file each region of the new file
// is diffed against, so a file of any size packs in bounded memory.
#pragma once

#include <cstdint>
#include <vector>

namespace mendkit::delta {

struct DiffWindow {
  std::uint64_t newAt = 0;
  std::uint64_t newSize = 0;
  std::uint64_t oldAt = 0;
  std::uint64_t oldSize = 0;
};

// Files up to `window` bytes each are diffed whole, in one window. Beyond,
// the new file goes in regions of window / 2 bytes, each against `window`
// old bytes around the same relative position (clamped to the file), so an
// old region reaches window / 4 either side of where the new region's
// content would lie if the changes were spread evenly.
std::vector<DiffWindow> plan_windows(std::uint64_t oldSize, std::uint64_t newSize,
                                     std::uint64_t window);

}  // namespace mendkit::delta
