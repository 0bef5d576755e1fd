// The packer's writer of a compressed payload: the header, then each file's
// record with its content in the payload's one stream, cut into data blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/byte_stream.h"
#include "package/checksum.h"
#include "package/delta_encoding.h"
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
                              const BlockWritten& written) override {
    return write_whole(size, last, last, read, written);
  }
  // The same, where delta records may follow the stream's last file:
  // endsStream ends the stream with this file, last flags the payload's
  // last record.
  std::uint64_t write_whole(std::uint64_t size, bool last, bool endsStream, const ReadContent& read,
                            const BlockWritten& written);
  // A delta record after its name: the count block with the old and new
  // files' sizes and hashes, then the delta's bytes in flagged data blocks
  // outside the stream.
  void write_delta(const EncodedDelta& delta, bool last, const std::function<void()>& written);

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
