// Reading back the data blocks of a payload that holds compressed blocks:
// every block checked against the block rules, compressed ones inflated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "package/block_codec.h"
#include "package/byte_stream.h"
#include "package/patch_format.h"

namespace mendkit {

// Reads one file's blocks after another, in payload order, keeping each
// block as the dictionary of the next one of the same file. Memory stays a
// few blocks and one inflate stream, whatever a length field claims.
class DataBlockDecoder {
 public:
  DataBlockDecoder();

  // The next block is a file's first: it has no dictionary.
  void start_file() { previousLength_ = 0; }

  // Reads the block whose length field was just read. Its data, valid until
  // the next call, or nothing when the block breaks a rule: a file's blocks
  // hold exactly kDataBlockSize bytes each but the last, which holds 1 to
  // kDataBlockSize; a compressed block is stored in at most kDataBlockSize
  // bytes that are one whole zlib stream, its checksum holding. A block
  // that would inflate past kDataBlockSize is refused as soon as it does.
  std::optional<std::span<const std::uint8_t>> read(ByteSource& source, DataBlockLength length,
                                                    bool lastOfFile);

 private:
  BlockInflater inflater_;
  std::vector<std::uint8_t> stored_;   // a compressed block as stored
  std::vector<std::uint8_t> current_;  // the block being read
  std::vector<std::uint8_t> previous_;  // the block before it: the dictionary
  std::uint32_t previousLength_ = 0;
};

// Whether a block of size bytes may stand where it stands in its file.
bool block_size_fits(std::uint32_t size, bool lastOfFile);

}  // namespace mendkit
