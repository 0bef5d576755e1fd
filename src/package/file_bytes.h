// Files and payload records read at any offset, as the delta codec reads
// them: an old or new file through platform::File, a delta record's stored
// bytes through the payload's data blocks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "package/checksum.h"
#include "package/delta_codec.h"
#include "package/payload_plan.h"
#include "platform/file.h"

namespace mendkit {

class BufferedFileSource;

// An open file's content; its length is taken once, as the file is held
// against writers. A refused read raises FileError.
class FileBytes final : public RandomAccessBytes {
 public:
  explicit FileBytes(platform::File& file) : file_(file), size_(file.length()) {}
  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  platform::File& file_;
  std::uint64_t size_;
};

// A delta record's stored bytes, its data blocks' contents joined: block k
// lies at dataStart + k * (4 + 10000), since every block but the last
// holds 10000 bytes (the payload check made sure).
class RecordBytes final : public RandomAccessBytes {
 public:
  RecordBytes(BufferedFileSource& source, const PlannedFile& file) : source_(source), file_(file) {}
  std::uint64_t size() const override { return file_.storedBytes; }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  BufferedFileSource& source_;
  const PlannedFile& file_;
};

// XXH3-128 of an open file's whole content, read at offsets through buffer
// (any size above zero), whatever the file's position.
ContentHash file_content_hash(platform::File& file, std::vector<std::uint8_t>& buffer);

}  // namespace mendkit
