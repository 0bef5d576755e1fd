// Deltas between two versions of a file: the bytes a delta record stores,
// made by the packer from the old and new content, turned back into the new
// content by the installer while it reads the old file in small windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace mendkit {

// Random access to a run of bytes: an old or new file's content, or the
// bytes a delta record stores (its data blocks' contents, joined).
class RandomAccessBytes {
 public:
  virtual ~RandomAccessBytes() = default;
  virtual std::uint64_t size() const = 0;
  // Fills out with the bytes from offset on; false when they are not all
  // there or could not be read.
  virtual bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// Bytes held in memory.
class MemoryBytes final : public RandomAccessBytes {
 public:
  explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A delta stream that does not decode to what it promised: a damaged record
// or a faulty packer. Its checksums make the first impossible once a payload
// passed its check.
class DeltaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DeltaSettings {
  int level = 19;  // the zstd level of the delta's streams (1 to 22)
  // Files larger than this are diffed in windows of this many old bytes
  // (package/delta_windows.h): the packer then needs about 6x this much
  // memory whatever the files' sizes. At most 2^31 - 1.
  std::uint64_t window = std::uint64_t{256} << 20;
  // Whether zstd's prefix mode competes with the suffix-array diff for old
  // files small enough for it.
  bool tryPrefix = true;
};

// The bytes a delta record stores to turn oldContent into newContent.
// Throws std::bad_alloc when the memory the diff needs is not there; a read
// that fails raises whatever the RandomAccessBytes raise, or DeltaError.
std::vector<std::uint8_t> encode_delta(RandomAccessBytes& oldContent,
                                       RandomAccessBytes& newContent,
                                       const DeltaSettings& settings);

// The most bytes a delta of this many stored bytes can produce against an
// old file of oldSize bytes: a declared new size beyond it is damage.
std::uint64_t largest_delta_output(std::uint64_t storedBytes, std::uint64_t oldSize);

// The most memory a DeltaDecoder holds, whatever the files' sizes and
// whatever its stored bytes say.
std::uint64_t delta_decoder_memory();

// Produces a delta record's new content in order, reading its stored bytes
// and the old file as it goes, in pieces of bounded size.
class DeltaDecoder {
 public:
  DeltaDecoder(RandomAccessBytes& stored, RandomAccessBytes& oldContent, std::uint64_t newSize);
  ~DeltaDecoder();
  DeltaDecoder(const DeltaDecoder&) = delete;
  DeltaDecoder& operator=(const DeltaDecoder&) = delete;

  // The next bytes of the new content, at most out.size(); 0 once all
  // newSize bytes are out. Throws DeltaError when the stream is damaged,
  // ends early, reaches outside the old file or has bytes left once the
  // last new byte is out (checked before that byte is handed out).
  std::size_t read(std::span<std::uint8_t> out);

  // The memory the decoder holds now: its buffers and zstd's contexts.
  std::uint64_t memory() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mendkit
