// A text file that lines are appended to, each written through at once: the
// optional log file of the debugger channel.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system_error.h"

namespace mendkit::platform {

// It is never a folder, a device or a symbolic link, so a log option cannot
// be turned against another file.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens path for appending, creating it when missing: kSuccess, or the
  // code of the refusal (also when it is not a regular file; a symbolic link
  // is refused, not followed).
  [[nodiscard]] ErrorCode open(const std::string& path) noexcept;
  bool is_open() const noexcept { return handle_ != kClosed; }
  // Appends text at the end of the file; failures are ignored, as a log
  // that cannot be written must not end a run.
  void append(const std::string& text) noexcept;

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

}  // namespace mendkit::platform
