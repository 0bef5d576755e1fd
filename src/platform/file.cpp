// What the file layer does alike on every platform: moving, closing on
// destruction, the position, and raising a refusal as FileError.
#include "platform/file.h"

#include <utility>

namespace mendkit::platform {

File::~File() { close(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kClosed);
    path_ = std::move(other.path_);
  }
  return *this;
}

void File::adopt(std::intptr_t handle, std::string path) noexcept {
  close();
  handle_ = handle;
  path_ = std::move(path);
}

void File::raise(ErrorCode code) const {
  throw FileError(file_error_cause_for(code), path_, code);
}

std::uint64_t File::position() { return seek(0, SeekFrom::current); }

}  // namespace mendkit::platform
