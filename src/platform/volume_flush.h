// Putting everything a run wrote on a folder's volume on disk at once, where
// the system offers that; otherwise each file is flushed as it is replaced.
#pragma once

#include <cstdint>

#include "platform/held_folder.h"
#include "platform/system_error.h"

namespace mendkit::platform {

class VolumeFlush {
 public:
  // Linux: the folder's file system is synced whole (syncfs), always.
  // Windows: the folder's volume is opened and flushed once as a trial;
  // that needs administrator rights (the installer asks for them), and Wine
  // offers no volume flush at all.
  explicit VolumeFlush(const HeldFolder& folder);
  ~VolumeFlush();
  VolumeFlush(const VolumeFlush&) = delete;
  VolumeFlush& operator=(const VolumeFlush&) = delete;

  // Whether flush() puts every file on the volume on disk. When not, each
  // file must be flushed before it takes its target's place.
  bool available() const noexcept { return handle_ != kNone; }
  // Everything written to the volume so far, on disk.
  [[nodiscard]] ErrorCode flush() const;

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // Linux: the folder's descriptor, not owned
};

}  // namespace mendkit::platform
