// The packer's writer of a compressed payload: the header, then each file's
// record with its content in the payload's one stream, cut into data blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/byte_stream.h"
#include "package/checksum.h"
#include "package/patch_format.h"
#include "package/zstd_stream.h"

namespace mendkit {

class StreamPayloadWriter {
 public:
  // Called after each data block written, with the share of the file's
  // content read so far (0 to 100).
  using BlockWritten = std::function<void(std::uint64_t percent)>;
  // Fills up to count bytes of the file being written; fewer only at its end.
  using ReadContent = std::function<std::size_t(std::uint8_t* buffer, std::size_t count)>;

  StreamPayloadWriter(PatchableSink& sink, const StreamSettings& settings);

  // The six header blocks and the count block with their checksum.
  void write_header(const PatchHeader& header, std::uint32_t fileCount);

  // One file's record: name, count block (filled in last) and data blocks.
  // The file's content comes from read until it gives fewer bytes than
  // asked; the last file ends the stream. Returns the content bytes read.
  std::uint64_t write_file(const std::string& storedName, std::uint64_t size, bool last,
                           const ReadContent& read, const BlockWritten& written);

 private:
  class BlockCutter;

  PatchableSink& sink_;
  StreamEncoder encoder_;
  int windowLog_ = 0;
  std::uint64_t chain_ = 0;
  std::vector<std::uint8_t> chunk_;
};

}  // namespace mendkit
