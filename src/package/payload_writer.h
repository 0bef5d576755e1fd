// The packer's writers of a payload, raw or compressed, behind one face:
// the header, then each file's record as the folder walk lists the files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/byte_stream.h"
#include "package/patch_format.h"

namespace mendkit {

class PayloadWriter {
 public:
  // Called after each data block written, with the progress to show (the
  // share of the file written before the block's end), or none where a
  // raw file's last block leaves nothing to show.
  using BlockWritten = std::function<void(std::optional<std::uint64_t> percent)>;
  // Fills up to count bytes of the file being written; fewer only at its end.
  using ReadContent = std::function<std::size_t(std::uint8_t* buffer, std::size_t count)>;

  virtual ~PayloadWriter() = default;

  // The six header blocks and the file count.
  virtual void write_header(const PatchHeader& header, std::uint32_t fileCount) = 0;
  // A record's name block: written before the file is opened.
  virtual void begin_file(const std::string& storedName) = 0;
  // The rest of the record: the file of size bytes (as it was listed) read
  // until read gives fewer bytes than asked. last: the payload's last file.
  // Returns the content bytes read.
  virtual std::uint64_t write_content(std::uint64_t size, bool last, const ReadContent& read,
                                      const BlockWritten& written) = 0;
};

// Every earlier packer's payload: the content in raw blocks of 10000 bytes.
class RawPayloadWriter final : public PayloadWriter {
 public:
  explicit RawPayloadWriter(ByteSink& sink) : sink_(sink), block_(kDataBlockSize) {}

  void write_header(const PatchHeader& header, std::uint32_t fileCount) override;
  void begin_file(const std::string& storedName) override;
  std::uint64_t write_content(std::uint64_t size, bool last, const ReadContent& read,
                              const BlockWritten& written) override;

 private:
  ByteSink& sink_;
  std::vector<std::uint8_t> block_;
};

}  // namespace mendkit
