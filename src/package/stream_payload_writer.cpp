// Writing compressed records: the content hashed and, where it pays, branch
// filtered, then compressed into the stream, whose bytes fill data blocks.
#include "package/stream_payload_writer.h"

#include <algorithm>

#include "package/x86_branch_filter.h"
#include "package/x86_filter_choice.h"

namespace mendkit {

namespace {

// Writes a compressed payload as one chain of checksums. write_header seeds chain_ from the header
// and count block. Each record's hasher is then reset from chain_ by begin_file, and write_whole
// or write_delta closes the record by storing its count-block checksum back into chain_.
// write_whole reads content in chunks of 1 << 20 bytes (1 MiB), hashes it, branch filters it when
// that pays, and feeds it to the encoder, whose output BlockCutter cuts into data blocks.
constexpr std::size_t kChunkSize = 1 << 20;

}  // namespace

// The encoder's output, cut into data blocks of kDataBlockSize bytes as it
// comes; each block is written and hashed into the record's checksum.
class StreamPayloadWriter::BlockCutter final : public StreamOutput {
 public:
  // hasher is the record's hasher. written runs after each full block only, never after the
  // shorter last block that finish emits.
  BlockCutter(PatchableSink& sink, ChainHasher& hasher, std::function<void()> written)
      : sink_(sink), hasher_(hasher), written_(std::move(written)) {
    block_.reserve(kDataBlockSize);
  }

  void take(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      // room is never zero here, because a block that reaches kDataBlockSize is emitted before the
      // loop goes on.
      const std::size_t room = kDataBlockSize - block_.size();
      const std::size_t part = std::min(room, bytes.size());
      block_.insert(block_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(part));
      bytes = bytes.subspan(part);
      if (block_.size() == kDataBlockSize) {
        emit();
        written_();
      }
    }
  }

  // The record's last, shorter block.
  void finish() {
    if (!block_.empty()) emit();
  }

  std::uint32_t blocks() const { return blocks_; }

 private:
  void emit() {
    std::uint8_t field[4];
    // The checksum takes this flagged length field first, then the block's bytes.
    put_le32(field, static_cast<std::uint32_t>(block_.size()) | kStreamBlockFlag);
    hasher_.update(field, sizeof field);
    hasher_.update(block_);
    write_stream_block(sink_, block_.data(), static_cast<std::uint32_t>(block_.size()));
    block_.clear();
    ++blocks_;
  }

  PatchableSink& sink_;
  ChainHasher& hasher_;
  std::function<void()> written_;
  std::vector<std::uint8_t> block_;
  std::uint32_t blocks_ = 0;
};

StreamPayloadWriter::StreamPayloadWriter(PatchableSink& sink, const StreamSettings& settings)
    : sink_(sink), encoder_(settings), chunk_(kChunkSize) {
  windowLog_ = settings.windowLog;
}

void StreamPayloadWriter::write_header(const PatchHeader& header, std::uint32_t fileCount) {
  MemorySink head;
  write_patch_header(head, header);
  StreamCountFields fields;
  fields.fileCount = fileCount;
  fields.windowLog = static_cast<std::uint8_t>(windowLog_);
  auto count = fields.encode();
  std::uint8_t field[4];
  put_le32(field, kStreamCountBlockSize);
  ChainHasher hasher;
  hasher.update(head.bytes());
  hasher.update(field, sizeof field);
  // Only the bytes before the checksum field are hashed. count is encoded once for that, then
  // again with the checksum in place.
  hasher.update(count.data(), kCountChecksumAt);
  fields.checksum = chain_ = hasher.digest();
  count = fields.encode();
  sink_.write(head.bytes().data(), head.bytes().size());
  write_block(sink_, count.data(), kStreamCountBlockSize);
}

void StreamPayloadWriter::begin_file(const std::string& storedName) {
  // Seeding from chain_ makes each record's checksum depend on the header and on every record
  // before it.
  record_.reset(chain_);
  MemorySink name;
  write_text_block(name, storedName);
  record_.update(name.bytes());
  sink_.write(name.bytes().data(), name.bytes().size());
}

std::uint64_t StreamPayloadWriter::write_whole(std::uint64_t size, bool last, bool endsStream,
                                               const ReadContent& read,
                                               const BlockWritten& written) {
  ChainHasher& hasher = record_;
  // The count block is written now as a placeholder. The overwrite at countAt + 4 later replaces
  // its contents and keeps the four bytes written ahead of them.
  const std::uint64_t countAt = sink_.written();
  StreamRecordFields fields;
  write_block(sink_, fields.encode().data(), kStreamRecordBlockSize);

  std::uint64_t total = 0;
  BlockCutter cutter(sink_, hasher, [&] {
    // total is the content read so far, capped at 99 so completion is never reported mid-write.
    // For example, 2 MiB read of a 3 MiB file gives 66. An empty file reports 99.
    written(size > 0 ? std::min<std::uint64_t>(total * 100 / size, 99) : 99);
  });
  ContentHasher content;
  X86BranchEncoder filter;
  bool filtered = false;
  for (bool first = true;; first = false) {
    const std::size_t got = read(chunk_.data(), chunk_.size());
    const std::span<std::uint8_t> piece(chunk_.data(), got);
    content.update(piece);
    total += got;
    // Executables are filtered when a trial on their start shows it pays.
    if (first) filtered = should_filter_x86(piece, quick_compressed_size);
    if (filtered) {
      const X86FinalBytes ready = filter.process(piece);
      // The carried bytes come before the chunk's prefix in the file, so they are compressed
      // first.
      encoder_.compress(ready.carried, cutter);
      encoder_.compress(ready.chunk, cutter);
    } else {
      encoder_.compress(piece, cutter);
    }
    // A short read ends the file. A size that is a multiple of the chunk takes one more read,
    // which returns nothing.
    if (got < chunk_.size()) break;
  }
  // finish gives back the up to four held bytes, unconverted.
  if (filtered) encoder_.compress(filter.finish(), cutter);
  // Only the stream's last file ends the frame, as decode_next checks. Every other file is flushed
  // so that all its bytes land in its own blocks.
  if (endsStream) {
    encoder_.end(cutter);
  } else {
    encoder_.flush(cutter);
  }
  // This runs after end or flush, so the encoder's final bytes reach the last short block.
  cutter.finish();

  fields.blockCount = cutter.blocks();
  fields.flags = static_cast<std::uint8_t>((last ? kRecordLast : 0) | (filtered ? kRecordBranchFilter : 0));
  fields.size = total;
  fields.contentHash = content.digest();
  auto count = fields.encode();
  std::uint8_t field[4];
  put_le32(field, kStreamRecordBlockSize);
  hasher.update(field, sizeof field);
  hasher.update(count.data(), kRecordChecksumAt);
  fields.checksum = chain_ = hasher.digest();
  count = fields.encode();
  sink_.overwrite(countAt + 4, count.data(), count.size());
  return total;
}

void StreamPayloadWriter::write_delta(const EncodedDelta& delta, bool last,
                                      const std::function<void()>& written) {
  // The checksum covers the blocks before the count block that precedes
  // them, so it is made first and the record written in one go.
  const std::span<const std::uint8_t> stored(delta.stored);
  std::uint8_t field[4];
  // This loop must cut stored exactly as the writing loop below does, because the checksum is made
  // before any block is written. An empty delta adds no blocks.
  for (std::size_t at = 0; at < stored.size(); at += kDataBlockSize) {
    const std::size_t length = std::min<std::size_t>(kDataBlockSize, stored.size() - at);
    put_le32(field, static_cast<std::uint32_t>(length) | kStreamBlockFlag);
    record_.update(field, sizeof field);
    record_.update(stored.subspan(at, length));
  }
  DeltaRecordFields fields;
  fields.blockCount = block_count_for(stored.size());
  fields.flags = last ? kRecordLast : 0;
  fields.size = delta.size;
  fields.contentHash = delta.contentHash;
  fields.oldSize = delta.oldSize;
  fields.oldHash = delta.oldHash;
  auto count = fields.encode();
  put_le32(field, kDeltaRecordBlockSize);
  record_.update(field, sizeof field);
  record_.update(count.data(), kDeltaChecksumAt);
  fields.checksum = chain_ = record_.digest();
  count = fields.encode();
  write_block(sink_, count.data(), kDeltaRecordBlockSize);
  for (std::size_t at = 0; at < stored.size(); at += kDataBlockSize) {
    const std::size_t length = std::min<std::size_t>(kDataBlockSize, stored.size() - at);
    write_stream_block(sink_, stored.data() + at, static_cast<std::uint32_t>(length));
    // Progress is reported once per block written. A delta with no stored bytes reports nothing.
    written();
  }
}

}  // namespace mendkit
