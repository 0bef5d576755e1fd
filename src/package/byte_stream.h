// Where payload bytes go to and come from: the open patch file in the
// builder and installer, a byte vector in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace mendkit {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all bytes; a refusal is raised by the file layer.
  virtual void write(const void* data, std::size_t count) = 0;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to count bytes; fewer only at the end.
  virtual std::size_t read(void* buffer, std::size_t count) = 0;
  // How many bytes are left before the end.
  virtual std::uint64_t remaining() = 0;
  // Moves count bytes ahead without handing them out; false, at the end,
  // when fewer remain.
  virtual bool skip(std::uint64_t count);
};

class MemorySink final : public ByteSink {
 public:
  void write(const void* data, std::size_t count) override;
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(void* buffer, std::size_t count) override;
  std::uint64_t remaining() override { return bytes_.size() - position_; }
  bool skip(std::uint64_t count) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(platform::File& file) : file_(file) {}
  void write(const void* data, std::size_t count) override { file_.write(data, count); }

 private:
  platform::File& file_;
};

// Gathers small writes (a block's 4 length bytes, then its data) and hands
// them to the file in pieces of kBufferSize, so a pack makes one write call
// per buffer instead of two per block. flush() writes what is held; a
// refusal is raised there, as the file raises it.
class BufferedFileSink final : public ByteSink {
 public:
  static constexpr std::size_t kBufferSize = 256 * 1024;
  explicit BufferedFileSink(platform::File& file) : file_(file) { buffer_.reserve(kBufferSize); }
  void write(const void* data, std::size_t count) override;
  void flush();
  const platform::File& file() const { return file_; }

 private:
  platform::File& file_;
  std::vector<std::uint8_t> buffer_;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::File& file) : file_(file) {}
  std::size_t read(void* buffer, std::size_t count) override { return file_.read(buffer, count); }
  std::uint64_t remaining() override;

 private:
  platform::File& file_;
};

}  // namespace mendkit
