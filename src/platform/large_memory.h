// Large working memory (a compressor's window and tables), taken from the
// system directly so that it can be backed by large pages where it may be.
#pragma once

#include <cstddef>

namespace mendkit::platform {

// Memory of at least size bytes, zeroed, or nullptr. Linux asks for
// transparent huge pages: a 128 MiB decoder window then costs a few hundred
// page faults and TLB entries instead of 32768 (measured: the window's
// decoding at less than half the time). Windows commits it as it is.
void* allocate_large(std::size_t size) noexcept;
void release_large(void* memory, std::size_t size) noexcept;

}  // namespace mendkit::platform
