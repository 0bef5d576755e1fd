// Compressing and inflating single data blocks with zlib, each block a zlib
// stream of its own whose preset dictionary is the file's block before it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace mendkit {

// The compression levels a pack accepts; 0 stores every block raw.
inline constexpr int kLowestCompressLevel = 0;
inline constexpr int kHighestCompressLevel = 9;

// One deflate stream, reset for every block. Not shared between threads.
class BlockDeflater {
 public:
  explicit BlockDeflater(int level);
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // Compresses block into out with dictionary (empty for a file's first
  // block). True when the compressed form is smaller than the block, which
  // is then worth storing; out holds it. False leaves out unspecified.
  bool compress(std::span<const std::uint8_t> block, std::span<const std::uint8_t> dictionary,
                std::vector<std::uint8_t>& out);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

// One inflate stream, reset for every block. Not shared between threads.
class BlockInflater {
 public:
  BlockInflater();
  ~BlockInflater();
  BlockInflater(const BlockInflater&) = delete;
  BlockInflater& operator=(const BlockInflater&) = delete;

  // Inflates one stored block into out with dictionary. The number of bytes
  // it gave, or nothing when stored is not exactly one whole zlib stream
  // whose checksum holds, or when it would give more than out's size (the
  // inflation stops there: no block can make it write past out).
  std::optional<std::uint32_t> inflate(std::span<const std::uint8_t> stored,
                                       std::span<const std::uint8_t> dictionary,
                                       std::span<std::uint8_t> out);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace mendkit
