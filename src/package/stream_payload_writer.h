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
#include "package/payload_writer.h"
#include "package/zstd_stream.h"

namespace mendkit {

class StreamPayloadWriter final : public PayloadWriter {
 public:
  StreamPayloadWriter(PatchableSink& sink, const StreamSettings& settings);

  // The six header blocks and the count block with their checksum.
  void write_header(const PatchHeader& header, std::uint32_t fileCount) override;
  // The name block, the start of the record's checksum.
  void begin_file(const std::string& storedName) override;
  // The count block (filled in last) and the data blocks: the content into
  // the stream, flushed at its end; the last file ends the stream. The
  // progress after each block is the share of the content read so far.
  std::uint64_t write_content(std::uint64_t size, bool last, const ReadContent& read,
                              const BlockWritten& written) override;

 private:
  class BlockCutter;

  PatchableSink& sink_;
  StreamEncoder encoder_;
  int windowLog_ = 0;
  std::uint64_t chain_ = 0;
  ChainHasher record_;  // the record being written
  std::vector<std::uint8_t> chunk_;
};

}  // namespace mendkit
