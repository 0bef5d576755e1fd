// Large memory on Windows: committed pages of its own reservation (large
// pages would need a privilege an installer does not hold).
#include "platform/large_memory.h"

#include <windows.h>

namespace mendkit::platform {

void* allocate_large(std::size_t size) noexcept {
  return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void release_large(void* memory, std::size_t) noexcept {
  if (memory) ::VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace mendkit::platform
