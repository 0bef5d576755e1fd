// The raw payload: header, count, and each file's blocks as they are read.
#include "package/payload_writer.h"

namespace mendkit {

void RawPayloadWriter::write_header(const PatchHeader& header, std::uint32_t fileCount) {
  write_patch_header(sink_, header);
  write_count_block(sink_, fileCount);
}

void RawPayloadWriter::begin_file(const std::string& storedName) {
  write_text_block(sink_, storedName);
}

std::uint64_t RawPayloadWriter::write_content(std::uint64_t size, bool, const ReadContent& read,
                                              const BlockWritten& written) {
  // The count block comes first, then one data block per count. Each read asks for up to
  // kDataBlockSize bytes.
  const std::uint32_t blockCount = block_count_for(size);
  write_count_block(sink_, blockCount);
  std::uint64_t total = 0;
  for (std::uint32_t block = 1; block <= blockCount; ++block) {
    const std::size_t got = read(block_.data(), kDataBlockSize);
    write_block(sink_, block_.data(), static_cast<std::uint32_t>(got));
    total += got;
    // With 4 blocks, the callbacks receive 0, 25 and 50, then none after the last block.
    written(block < blockCount ? std::optional(std::uint64_t{block - 1} * 100 / blockCount)
                               : std::nullopt);
  }
  // The bytes actually read, which can differ from size if the file changed since it was listed.
  return total;
}

}  // namespace mendkit
