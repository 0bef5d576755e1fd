// Large memory on Linux: an anonymous mapping marked for transparent huge pages.
#include "platform/large_memory.h"

#include <sys/mman.h>

namespace mendkit::platform {

void* allocate_large(std::size_t size) noexcept {
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Only a hint: without huge pages the mapping works the same.
  ::madvise(memory, size, MADV_HUGEPAGE);
  return memory;
}

void release_large(void* memory, std::size_t size) noexcept {
  if (memory) ::munmap(memory, size);
}

}  // namespace mendkit::platform
