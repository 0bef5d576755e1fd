// The whole-file-system flush on Linux: one syncfs, which waits once for all
// the run's files where fdatasync of each would wait for every one.
#include "platform/volume_flush.h"

#include <unistd.h>

#include "platform/errno_codes.h"

namespace mendkit::platform {

VolumeFlush::VolumeFlush(const HeldFolder& folder) : handle_(folder.handle()) {}

VolumeFlush::~VolumeFlush() = default;

ErrorCode VolumeFlush::flush() const {
  if (handle_ == kNone) return error::kInvalidHandle;
  return ::syncfs(static_cast<int>(handle_)) == 0 ? error::kSuccess : last_error();
}

}  // namespace mendkit::platform
