#include "support/payload_reader.h"

#include "package/block_codec.h"
#include "package/data_offset_marker.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace mendkit::test {

std::size_t own_marker_position() {
  return read_file(platform::own_executable_path()).find(image_data_offset_marker());
}

ReadPayload read_patch_file(const std::string& path, std::size_t at) {
  ReadPayload payload;
  const std::string bytes = read_file(path);
  if (at + kDataOffsetMarkerLength > bytes.size()) return payload;
  std::int32_t cache = 0;
  payload.offset = patch_data_offset(bytes.substr(at, kDataOffsetMarkerLength), cache);
  if (payload.offset == 0 || payload.offset > bytes.size()) return payload;

  MemorySource source(std::vector<std::uint8_t>(bytes.begin() + payload.offset, bytes.end()));
  payload.headerComplete =
      read_patch_header_fields(source, payload.header) == PatchHeader::kFieldCount;
  if (!payload.headerComplete) return payload;
  payload.hasCount = read_count_block(source, payload.fileCount);
  if (!payload.hasCount) return payload;
  while (source.remaining() > 0) {
    PatchFileEntry entry;
    if (!read_text_block(source, entry.name) || !read_count_block(source, entry.blockCount)) {
      return payload;
    }
    ReadEntry read{entry.name, {}, {}};
    // Compressed blocks are inflated with the block before as dictionary.
    std::vector<std::uint8_t> block, previous, inflated(kDataBlockSize);
    BlockInflater inflater;
    for (std::uint32_t i = 0; i < entry.blockCount; ++i) {
      DataBlockLength length;
      if (!read_data_block_length(source, length)) return payload;
      block.resize(length.stored);
      if (source.read(block.data(), block.size()) != block.size()) return payload;
      if (length.compressed) {
        const auto size = inflater.inflate(block, previous, inflated);
        if (!size) return payload;
        block.assign(inflated.begin(), inflated.begin() + *size);
        ++read.compressedBlocks;
      }
      read.blockSizes.push_back(static_cast<std::uint32_t>(block.size()));
      read.content.append(block.begin(), block.end());
      previous = block;
    }
    payload.entries.push_back(read);
  }
  payload.endsCleanly = payload.entries.size() == payload.fileCount;
  return payload;
}

}  // namespace mendkit::test
