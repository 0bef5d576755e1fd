// Reading a payload's records into a plan: structure and names for every
// payload, and for compressed ones every stored byte against its checksum.
#include "package/payload_plan.h"

#include <algorithm>
#include <array>

#include "package/buffered_file_source.h"
#include "package/delta_codec.h"
#include "package/zstd_stream.h"

namespace mendkit {

std::uint64_t PayloadPlan::total_size() const {
  std::uint64_t total = 0;
  for (const PlannedFile& file : files) total += file.size;
  return total;
}

bool PayloadPlan::has_delta() const {
  return std::any_of(files.begin(), files.end(), [](const PlannedFile& f) { return f.is_delta(); });
}

std::size_t PayloadPlan::whole_count() const {
  return static_cast<std::size_t>(
      std::count_if(files.begin(), files.end(), [](const PlannedFile& f) { return !f.is_delta(); }));
}

namespace {

using Part = PlanFault::Part;

// Builds a fault for the given part. Faults found before any record is read (header, count) keep
// index zero and an empty name.
PlanFault fault(Part part, std::uint32_t index = 0, std::string name = {}) {
  return {part, index, std::move(name)};
}

// True only when all four bytes of a length field were read. A read cut short at the file's end
// gives false.
bool read_length_field(BufferedFileSource& source, std::uint8_t (&bytes)[4]) {
  return source.read(bytes, sizeof bytes) == sizeof bytes;
}

// Feeds count bytes from the source's position to the hasher; false when
// the file ends first.
bool hash_bytes(BufferedFileSource& source, std::uint64_t count, ChainHasher& hasher) {
  // Hashes in pieces of at most 1 MiB (1 << 20), so a large count never asks for one huge view.
  // The actual piece size is subtracted because a view may return fewer bytes than asked. An empty
  // view means the file ended, so the hash is incomplete and false is returned.
  while (count > 0) {
    const auto piece = source.view(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 20)));
    if (piece.empty()) return false;
    hasher.update(piece);
    count -= piece.size();
  }
  return true;
}

}  // namespace

PlanFault PayloadReader::read_header(PatchHeader& header) {
  // Kept so read_file_count can rehash from the first header byte. read_header must therefore run
  // before read_file_count.
  payloadStart_ = source_.position();
  if (read_patch_header_fields(source_, header) < PatchHeader::kFieldCount) return fault(Part::header);
  return {};
}

PlanFault PayloadReader::read_file_count(PayloadPlan& plan) {
  const std::uint64_t blockStart = source_.position();
  std::uint8_t field[4];
  if (!read_length_field(source_, field)) return fault(Part::fileCount);
  const std::uint32_t length = get_le32(field);
  // A length below 4 cannot hold the count, and one beyond the remaining bytes would run past the
  // file's end. Both are refused before anything is read.
  if (length < 4 || length > source_.remaining()) return fault(Part::fileCount);
  std::array<std::uint8_t, kStreamCountBlockSize> bytes{};
  // Only up to a stream count block's worth is read here. In a longer raw block, the bytes after
  // the count are skipped below.
  const std::size_t head = std::min<std::size_t>(length, bytes.size());
  if (source_.read(bytes.data(), head) != head) return fault(Part::fileCount);
  plan.fileCount = get_le32(bytes.data());
  // A block counts as a stream count only when its length is exactly the stream block size and the
  // format tag follows the count from byte 4. Any other length is read as raw.
  const bool tagged = length == kStreamCountBlockSize &&
                      std::equal(kStreamFormatTag.begin(), kStreamFormatTag.end(), bytes.begin() + 4);
  if (!tagged) {
    // Every earlier packer's count: its first four bytes, whatever follows.
    plan.kind = PayloadKind::raw;
    return source_.skip(length - head) ? PlanFault{} : fault(Part::fileCount);
  }
  StreamCountFields fields;
  if (!StreamCountFields::decode(bytes, fields) || fields.windowLog < kSmallestWindowLog ||
      fields.windowLog > kLargestWindowLog) {
    return fault(Part::fileCount);
  }
  // The checksum covers the header and this block up to the checksum.
  const std::uint64_t after = source_.position();
  ChainHasher hasher;
  source_.seek_to(payloadStart_);
  // The hashed span runs from the header's start through the count block's 4-byte length field, up
  // to the checksum's offset inside the block.
  if (!hash_bytes(source_, blockStart + 4 + kCountChecksumAt - payloadStart_, hasher) ||
      hasher.digest() != fields.checksum) {
    return fault(Part::fileCount);
  }
  source_.seek_to(after);
  plan.kind = PayloadKind::stream;
  plan.windowLog = fields.windowLog;
  // Seeds the first record's hasher, so each record's checksum chains from the previous one.
  chain_ = fields.checksum;
  return {};
}

PlanFault PayloadReader::read_records(PayloadPlan& plan) {
  // Cleared so that a second call replaces the records instead of appending to them.
  plan.files.clear();
  // The first record that fails ends the loop and its fault is returned. Records before it stay in
  // plan.files.
  for (std::uint32_t index = 0; index < plan.fileCount; ++index) {
    PlannedFile file;
    const PlanFault failed = plan.kind == PayloadKind::raw
                                 ? read_raw_record(index, file)
                                 : read_stream_record(index, plan, file);
    if (failed) return failed;
    plan.files.push_back(std::move(file));
  }
  return {};
}

PlanFault PayloadReader::read_raw_record(std::uint32_t index, PlannedFile& file) {
  if (!read_text_block(source_, file.storedName)) return fault(Part::name, index);
  if (!is_confined_name(file.storedName, rules_)) {
    return fault(Part::unconfinedName, index, file.storedName);
  }
  if (!read_count_block(source_, file.blockCount)) {
    return fault(Part::blockCount, index, file.storedName);
  }
  // Points at the first data block's length field. This is captured after the name and count
  // blocks have been read.
  file.dataStart = source_.position();
  for (std::uint32_t block = 0; block < file.blockCount; ++block) {
    std::uint32_t length = 0;
    // Each block's length is read and its data skipped unread. For raw records, the stored bytes
    // are also the installed size.
    if (!read_data_block_length(source_, length) || !source_.skip(length)) {
      return fault(Part::dataBlock, index, file.storedName);
    }
    file.storedBytes += length;
  }
  file.size = file.storedBytes;
  return {};
}

PlanFault PayloadReader::read_stream_record(std::uint32_t index, const PayloadPlan& plan,
                                            PlannedFile& file) {
  ChainHasher hasher;
  // Continues from the previous record's checksum, so a reordered or replaced record breaks every
  // checksum after it.
  hasher.reset(chain_);
  std::vector<std::uint8_t> nameBlock;
  std::uint32_t nameLength = 0;
  if (!read_block(source_, nameBlock, nameLength)) return fault(Part::name, index);
  file.storedName = block_text(nameBlock);
  if (!is_confined_name(file.storedName, rules_)) {
    return fault(Part::unconfinedName, index, file.storedName);
  }
  std::uint8_t field[4];
  // The length field is rebuilt from nameLength and hashed with the name block, so the hash covers
  // the bytes as they were written.
  put_le32(field, nameLength);
  hasher.update(field, sizeof field);
  hasher.update(nameBlock);

  const PlanFault badCount = fault(Part::blockCount, index, file.storedName);
  const PlanFault badData = fault(Part::dataBlock, index, file.storedName);
  // The count block's length tells a whole record (40) from a delta (64).
  std::uint8_t countField[4];
  // Sized for the larger delta block. The span below views only countLength bytes of it.
  std::array<std::uint8_t, kDeltaRecordBlockSize> countBytes{};
  if (!read_length_field(source_, countField)) return badCount;
  const std::uint32_t countLength = get_le32(countField);
  if (countLength != kStreamRecordBlockSize && countLength != kDeltaRecordBlockSize) return badCount;
  const std::span<std::uint8_t> count(countBytes.data(), countLength);
  if (source_.read(count.data(), count.size()) != count.size()) return badCount;
  const bool delta = countLength == kDeltaRecordBlockSize;
  StreamRecordFields whole;
  DeltaRecordFields patch;
  if (delta ? !DeltaRecordFields::decode(count, patch) : !StreamRecordFields::decode(count, whole)) {
    return badCount;
  }
  const std::uint8_t flags = delta ? patch.flags : whole.flags;
  const bool last = (flags & kRecordLast) != 0;
  // The last flag must be set on exactly the record at index fileCount - 1. With fileCount 3,
  // records 0 and 1 must lack it and record 2 must carry it.
  if (last != (index + 1 == plan.fileCount)) return badCount;

  file.blockCount = delta ? patch.blockCount : whole.blockCount;
  file.dataStart = source_.position();
  // Only whole records (!delta) pass inStream, so the frame header is looked for only in their
  // blocks.
  if (!read_record_blocks(file.blockCount, !delta, plan, hasher, file)) return badData;
  // The hash order is: the name's length and block, the data blocks, the count's length field,
  // then the count block up to its checksum.
  hasher.update(countField, sizeof countField);
  const std::size_t checksumAt = delta ? kDeltaChecksumAt : kRecordChecksumAt;
  hasher.update(count.data(), checksumAt);
  const std::uint64_t checksum = delta ? patch.checksum : whole.checksum;
  if (hasher.digest() != checksum) return badData;
  // A size beyond what the stored bytes can make is refused here, so no
  // space is reckoned and no target made for it.
  const std::uint64_t size = delta ? patch.size : whole.size;
  // For a whole record, the bound is storedBytes × kLargestDecodeRatio. For a delta, the bound
  // depends on the stored bytes and the old file's size.
  const std::uint64_t largest = delta ? largest_delta_output(file.storedBytes, patch.oldSize)
                                      : file.storedBytes * kLargestDecodeRatio;
  if (size > largest) return badData;
  file.size = size;
  file.branchFilter = !delta && (whole.flags & kRecordBranchFilter) != 0;
  file.contentHash = delta ? patch.contentHash : whole.contentHash;
  file.encoding = delta ? RecordEncoding::delta : RecordEncoding::whole;
  // Copied for whole records too, where patch keeps its default values.
  file.oldSize = patch.oldSize;
  file.oldHash = patch.oldHash;
  file.last = last;
  // The chain advances only after every check on this record has passed.
  chain_ = checksum;
  return {};
}

bool PayloadReader::read_record_blocks(std::uint32_t blockCount, bool inStream,
                                       const PayloadPlan& plan, ChainHasher& hasher,
                                       PlannedFile& file) {
  std::uint8_t field[4];
  for (std::uint32_t block = 0; block < blockCount; ++block) {
    DataBlockLength length;
    if (!read_length_field(source_, field)) return false;
    // The top flag bit marks a compressed block, and the remaining bits are the stored length.
    // Raw-style blocks without the flag are refused.
    length.compressed = (get_le32(field) & kStreamBlockFlag) != 0;
    length.stored = get_le32(field) & ~kStreamBlockFlag;
    const bool lastBlock = block + 1 == blockCount;
    // Every block but the last must be exactly kDataBlockSize. The last may be any length from 1
    // to kDataBlockSize.
    if (!length.compressed || length.stored == 0 || length.stored > kDataBlockSize ||
        (!lastBlock && length.stored != kDataBlockSize)) {
      return false;
    }
    // frameChecked_ persists across records, so only the very first block of the stream is
    // examined.
    if (inStream && !frameChecked_) {
      // The stream's first bytes: a frame header whose window is the one
      // the payload declares, read without decoding.
      const std::uint64_t at = source_.position();
      std::array<std::uint8_t, 18> start{};
      // Reads up to 18 bytes, or fewer when the block is shorter.
      const std::size_t got = source_.read(start.data(), std::min<std::size_t>(length.stored, start.size()));
      const auto window = frame_window_log(std::span(start.data(), got));
      if (!window || *window > plan.windowLog) return false;
      // Seeks back so the hashing below still covers these bytes.
      source_.seek_to(at);
      frameChecked_ = true;
    }
    hasher.update(field, sizeof field);
    if (!hash_bytes(source_, length.stored, hasher)) return false;
    file.storedBytes += length.stored;
  }
  return true;
}

}  // namespace mendkit
