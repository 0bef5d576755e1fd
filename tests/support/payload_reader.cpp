// The test reader on the installer's PayloadReader and StreamFileDecoder.
#include "support/payload_reader.h"

#include <optional>

#include "package/buffered_file_source.h"
#include "package/data_offset_marker.h"
#include "package/stream_file_decoder.h"
#include "platform/file.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace mendkit::test {

namespace {

// Gathers a decoded file's content.
class Collect final : public DecodeTarget {
 public:
  // The decoder fills buffer() and then calls filled; each chunk is appended to the caller's
  // string, so a file's content builds up across calls.
  explicit Collect(std::string& into) : into_(into) {}
  std::span<std::uint8_t> buffer() override { return buffer_; }
  void filled(std::span<const std::uint8_t> content, std::uint32_t) override {
    into_.append(content.begin(), content.end());
  }

 private:
  std::string& into_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(4096);
};

}  // namespace

std::size_t own_marker_position() {
  // Searches the running program's own file for its marker bytes; the result is npos when they are
  // absent.
  return read_file(platform::own_executable_path()).find(image_data_offset_marker());
}

ReadPayload read_patch_file(const std::string& path, std::size_t at) {
  ReadPayload payload;
  const std::string bytes = read_file(path);
  // The marker must lie wholly inside the file; otherwise the payload comes back with every field
  // at its default.
  if (at + kDataOffsetMarkerLength > bytes.size()) return payload;
  std::int32_t cache = 0;
  payload.offset = patch_data_offset(bytes.substr(at, kDataOffsetMarkerLength), cache);
  // An offset of zero, or one past the end of the file, leaves no payload to read.
  if (payload.offset == 0 || payload.offset > bytes.size()) return payload;

  platform::File file;
  if (file.open(path, platform::kReadSharedWithReaders) != platform::error::kSuccess ||
      file.seek(payload.offset, platform::SeekFrom::begin) != payload.offset) {
    return payload;
  }
  BufferedFileSource source(file);
  PayloadReader reader(source);
  // The reader's calls return nonzero on failure, hence the negation.
  payload.headerComplete = !reader.read_header(payload.header);
  if (!payload.headerComplete) return payload;
  PayloadPlan plan;
  payload.hasCount = !reader.read_file_count(plan);
  if (!payload.hasCount) return payload;
  payload.kind = plan.kind;
  payload.fileCount = plan.fileCount;
  const bool checked = !reader.read_records(plan);
  std::optional<StreamFileDecoder> decoder;
  // Only a stream payload whose records all checked out gets a decoder, which reads through the
  // same open file.
  if (plan.kind == PayloadKind::stream && checked) decoder.emplace(file, plan);
  bool decoded = true;
  for (const PlannedFile& planned : plan.files) {
    ReadEntry entry{planned.storedName, {}, {}, planned.branchFilter};
    // Each file's blocks are read from its recorded start. Raw payloads keep the block bytes as
    // content, while stream payloads only record the sizes and take their content from the
    // decoder.
    source.seek_to(planned.dataStart);
    for (std::uint32_t i = 0; i < planned.blockCount; ++i) {
      DataBlockLength length;
      // A block length that cannot be read ends this file's blocks early, leaving fewer blockSizes
      // than blockCount.
      if (!read_data_block_length(source, length)) break;
      entry.blockSizes.push_back(length.stored);
      std::string block(length.stored, '\0');
      source.read(block.data(), block.size());
      if (plan.kind == PayloadKind::raw) entry.content += block;
    }
    if (decoder) {
      Collect collect(entry.content);
      decoded = decoded && decoder->decode_next(collect) == StreamFileDecoder::Outcome::decoded;
    }
    payload.entries.push_back(std::move(entry));
  }
  payload.endsCleanly = checked && decoded && payload.entries.size() == payload.fileCount;
  return payload;
}

}  // namespace mendkit::test
