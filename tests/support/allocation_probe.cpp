/*
 * Replaces the program-wide operator new and delete. Between an AllocationProbe's construction and
 * destruction, each new raises largestRequest to its size when that is larger. The probe resets
 * that maximum before arming.
 */
#include "support/allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> armed{false};
std::atomic<std::size_t> largestRequest{0};
}  // namespace

void* operator new(std::size_t size) {
  if (armed.load(std::memory_order_relaxed)) {
    std::size_t seen = largestRequest.load();
    // A failed compare-exchange reloads seen, so a racing larger request is never lowered.
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace mendkit::test {

AllocationProbe::AllocationProbe() {
  largestRequest = 0;
  armed = true;
}

AllocationProbe::~AllocationProbe() { armed = false; }

std::size_t AllocationProbe::largest() const { return largestRequest.load(); }

}  // namespace mendkit::test
