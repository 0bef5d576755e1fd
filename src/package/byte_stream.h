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

// A sink whose earlier bytes can be written again: a record's count block
// is filled in once its data has been written behind it.
class PatchableSink : public ByteSink {
 public:
  // How many bytes went through this sink so far: the position of the next.
  virtual std::uint64_t written() const = 0;
  // Writes count bytes again at a position already written.
  virtual void overwrite(std::uint64_t at, const void* data, std::size_t count) = 0;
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

class MemorySink final : public PatchableSink {
 public:
  void write(const void* data, std::size_t count) override;
  std::uint64_t written() const override { return bytes_.size(); }
  void overwrite(std::uint64_t at, const void* data, std::size_t count) override;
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
class BufferedFileSink final : public PatchableSink {
 public:
  static constexpr std::size_t kBufferSize = 256 * 1024;
  // Writes from the file's current position on.
  explicit BufferedFileSink(platform::File& file);
  void write(const void* data, std::size_t count) override;
  std::uint64_t written() const override { return flushed_ + buffer_.size(); }
  // Bytes still held are changed in memory; bytes already in the file with
  // one positioned write, the file's position kept.
  void overwrite(std::uint64_t at, const void* data, std::size_t count) override;
  void flush();
  const platform::File& file() const { return file_; }

 private:
  platform::File& file_;
  std::uint64_t start_ = 0;    // the file position of the sink's first byte
  std::uint64_t flushed_ = 0;  // bytes handed to the file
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
