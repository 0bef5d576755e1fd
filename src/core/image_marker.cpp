// The marker's bytes as built into this program, and reading them back.
#include "core/image_marker.h"

#include <cstddef>

namespace mendkit {

// The marker as built. It holds no "z" (its offset reads as 0), its blank at
// position 18 makes it sort below the reference text (an unstamped program
// starts as a packer), and this is the only place it is written, so its
// bytes occur once in the program file. volatile keeps the compiler from
// folding the array into code or dropping it: the packer must find these
// very bytes in the file.
// The capability text follows in the same object, so it lies right after
// the marker's zero in every program file, wherever the linker puts it.
struct ImageMarker {
  char marker[kDataOffsetMarkerLength + 1];
  char capability[64];
};
static_assert(offsetof(ImageMarker, capability) == kDataOffsetMarkerLength + 1);
extern const volatile ImageMarker kImageMarker;
const volatile ImageMarker kImageMarker = {"patch update data 00000000", "reads: zstd-stream-1 delta-1"};

namespace {

std::string text_of(const volatile char* bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size && bytes[i] != '\0'; ++i) text += bytes[i];
  return text;
}

}  // namespace

std::string image_data_offset_marker() {
  std::string text(kDataOffsetMarkerLength, '\0');
  for (std::size_t i = 0; i < kDataOffsetMarkerLength; ++i) text[i] = kImageMarker.marker[i];
  return text;
}

std::string image_capability_text() {
  return text_of(kImageMarker.capability, sizeof kImageMarker.capability);
}

}  // namespace mendkit
