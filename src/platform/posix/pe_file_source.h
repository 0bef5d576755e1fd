// A PE image read from a file through platform::File, for the Linux
// stand-ins of the version API; every read is checked against the file size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "pe/image_source.h"
#include "platform/file.h"

namespace mendkit::platform {

// An image read from a file, opened shared with other readers.
class PeFileSource final : public pe::ImageSource {
 public:
  // Null unless path names a regular file of at most pe::kMaxImageSize bytes
  // that can be opened for reading. Special files are refused before they
  // are opened, so a pipe never blocks the caller.
  static std::unique_ptr<PeFileSource> open(const std::string& path);

  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* out, std::size_t count) override;

 private:
  PeFileSource(File file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  File file_;
  std::uint64_t size_;
};

}  // namespace mendkit::platform
