// The marker's bytes as built into this program, and reading them back.
#include "core/image_marker.h"

namespace mendkit {

// The marker as built. It holds no "z" (its offset reads as 0), its blank at
// position 18 makes it sort below the reference text (an unstamped program
// starts as a packer), and this is the only place it is written, so its
// bytes occur once in the program file. volatile keeps the compiler from
// folding the array into code or dropping it: the packer must find these
// very bytes in the file.
extern const volatile char kImageMarker[kDataOffsetMarkerLength + 1];
const volatile char kImageMarker[kDataOffsetMarkerLength + 1] = "patch update data 00000000";

std::string image_data_offset_marker() {
  std::string text(kDataOffsetMarkerLength, '\0');
  for (std::size_t i = 0; i < kDataOffsetMarkerLength; ++i) text[i] = kImageMarker[i];
  return text;
}

}  // namespace mendkit
