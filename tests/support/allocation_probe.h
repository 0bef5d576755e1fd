// Records the largest single allocation made while a probe is alive, so a
// test can tell that code did not allocate a size it was merely told about.
#pragma once

#include <cstddef>

namespace mendkit::test {

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  std::size_t largest() const;
};

}  // namespace mendkit::test
