// The windows of a windowed diff.
#include "package/delta_windows.h"

#include <algorithm>

namespace mendkit::delta {

std::vector<DiffWindow> plan_windows(std::uint64_t oldSize, std::uint64_t newSize,
                                     std::uint64_t window) {
  // A window of at least 2 keeps step at 1 or more, so the loop below always advances.
  window = std::max<std::uint64_t>(window, 2);
  if (oldSize <= window && newSize <= window) return {DiffWindow{0, newSize, 0, oldSize}};
  const std::uint64_t step = window / 2;
  const std::uint64_t oldWindow = std::min(window, oldSize);
  std::vector<DiffWindow> windows;
  // New regions are step bytes long; the last one may be shorter.
  for (std::uint64_t at = 0; at < newSize; at += step) {
    DiffWindow region;
    region.newAt = at;
    region.newSize = std::min(step, newSize - at);
    // The old offset that corresponds to the new region's middle.
    const double middle = static_cast<double>(at + region.newSize / 2) /
                          static_cast<double>(newSize) * static_cast<double>(oldSize);
    const auto centre = static_cast<std::uint64_t>(middle);
    // The old region is centred on the proportional position and clamped to fit the file. For
    // example, with both sizes 1000 and a window of 200, the region at 500 has its middle at 550
    // and gets old bytes 450 to 649.
    region.oldAt = std::min(centre > oldWindow / 2 ? centre - oldWindow / 2 : 0, oldSize - oldWindow);
    region.oldSize = oldWindow;
    windows.push_back(region);
  }
  return windows;
}

}  // namespace mendkit::delta
