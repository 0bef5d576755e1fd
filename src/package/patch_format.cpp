// Writing and reading the payload's blocks, header and file records.
#include "package/patch_format.h"

#include <algorithm>

namespace mendkit {

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void put_le32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_le32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

void put_le64(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get_le64(const std::uint8_t* in) {
  std::uint64_t value = 0;
  // Works from byte 7 down, shifting each earlier result up by 8 bits, so in[0] ends in the lowest
  // byte.
  for (int i = 7; i >= 0; --i) value = value << 8 | in[i];
  return value;
}

std::uint32_t block_count_for(std::uint64_t length) {
  // Rounds up: 10000 bytes take 1 block, 10001 take 2, and 0 take none.
  return static_cast<std::uint32_t>((length + kDataBlockSize - 1) / kDataBlockSize);
}

void write_block(ByteSink& sink, const void* data, std::uint32_t count) {
  std::uint8_t length[4];
  put_le32(length, count);
  sink.write(length, sizeof length);
  // A block of zero length is just its 4 length bytes.
  if (count > 0) sink.write(data, count);
}

void write_text_block(ByteSink& sink, const std::string& text) {
  // The +1 carries the zero that c_str guarantees, so an empty text is a 1-byte block.
  write_block(sink, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

void write_count_block(ByteSink& sink, std::uint32_t count) {
  std::uint8_t bytes[4];
  put_le32(bytes, count);
  write_block(sink, bytes, sizeof bytes);
}

void write_patch_header(ByteSink& sink, const PatchHeader& header) {
  for (const std::string* field : header.fields()) write_text_block(sink, *field);
}

void write_stream_block(ByteSink& sink, const void* data, std::uint32_t count) {
  std::uint8_t length[4];
  // The flag takes the top bit, so count must stay below 0x80000000 to read back unchanged. For
  // example, 5000 is stored as 0x80001388.
  put_le32(length, count | kStreamBlockFlag);
  sink.write(length, sizeof length);
  sink.write(data, count);
}

namespace {

bool read_length(ByteSource& source, std::uint32_t& length) {
  std::uint8_t bytes[4];
  if (source.read(bytes, sizeof bytes) != sizeof bytes) return false;
  length = get_le32(bytes);
  return true;
}

}  // namespace

bool read_block(ByteSource& source, std::vector<std::uint8_t>& buffer, std::uint32_t& length) {
  // Swapping with an empty vector frees the old capacity, which clear would keep.
  std::vector<std::uint8_t>().swap(buffer);
  // The length is checked against what remains before resize, so a damaged length cannot ask for a
  // large allocation.
  if (!read_length(source, length) || length > source.remaining()) return false;
  buffer.resize(length);
  if (source.read(buffer.data(), length) != length) {
    // A short read leaves the buffer empty again, so the caller never holds partial bytes.
    std::vector<std::uint8_t>().swap(buffer);
    return false;
  }
  return true;
}

std::string block_text(const std::vector<std::uint8_t>& buffer) {
  const auto end = std::find(buffer.begin(), buffer.end(), std::uint8_t{0});
  return std::string(buffer.begin(), end);
}

bool read_text_block(ByteSource& source, std::string& text) {
  std::vector<std::uint8_t> buffer;
  std::uint32_t length = 0;
  if (!read_block(source, buffer, length)) return false;
  text = block_text(buffer);
  return true;
}

bool read_count_block(ByteSource& source, std::uint32_t& count) {
  std::uint32_t length = 0;
  // A block longer than 4 bytes is accepted, and its extra bytes are skipped. The skip's result
  // decides the return.
  if (!read_length(source, length) || length < 4 || length > source.remaining()) return false;
  std::uint8_t bytes[4];
  if (source.read(bytes, sizeof bytes) != sizeof bytes) return false;
  count = get_le32(bytes);
  return source.skip(length - 4);
}

int read_patch_header_fields(ByteSource& source, PatchHeader& header) {
  int count = 0;
  for (std::string* field : header.fields()) {
    // Stops at the first block that fails, so the count equals the number of fields that were set.
    if (!read_text_block(source, *field)) break;
    ++count;
  }
  return count;
}

bool read_data_block_length(ByteSource& source, std::uint32_t& length) {
  return read_length(source, length) && length <= source.remaining();
}

bool read_data_block_length(ByteSource& source, DataBlockLength& length) {
  std::uint32_t field = 0;
  if (!read_length(source, field)) return false;
  // For example, the field 0x80001388 gives compressed true and stored 5000. The 4 length bytes
  // have been consumed even when the check below fails.
  length.compressed = (field & kStreamBlockFlag) != 0;
  length.stored = field & ~kStreamBlockFlag;
  return length.stored <= source.remaining();
}

std::array<std::uint8_t, kStreamCountBlockSize> StreamCountFields::encode() const {
  // Value-initialised to zeros, which leaves the reserved bytes 9 to 15 zero. The layout is: count
  // at 0–3, tag at 4–7, window at 8, checksum at 16–23.
  std::array<std::uint8_t, kStreamCountBlockSize> bytes{};
  put_le32(bytes.data(), fileCount);
  std::copy(kStreamFormatTag.begin(), kStreamFormatTag.end(), bytes.begin() + 4);
  bytes[8] = windowLog;
  put_le64(bytes.data() + kCountChecksumAt, checksum);
  return bytes;
}

bool StreamCountFields::decode(std::span<const std::uint8_t> bytes, StreamCountFields& fields) {
  if (bytes.size() != kStreamCountBlockSize) return false;
  if (!std::equal(kStreamFormatTag.begin(), kStreamFormatTag.end(), bytes.begin() + 4)) return false;
  // Every byte from 9 up to the checksum must be zero, as encode leaves it.
  if (std::any_of(bytes.begin() + 9, bytes.begin() + kCountChecksumAt,
                  [](std::uint8_t b) { return b != 0; })) {
    return false;
  }
  fields.fileCount = get_le32(bytes.data());
  fields.windowLog = bytes[8];
  fields.checksum = get_le64(bytes.data() + kCountChecksumAt);
  return true;
}

std::array<std::uint8_t, kStreamRecordBlockSize> StreamRecordFields::encode() const {
  // Layout: block count at 0–3, encoding at 4, flags at 5, bytes 6–7 zero, size at 8–15, hash at
  // 16–31, checksum at 32–39.
  std::array<std::uint8_t, kStreamRecordBlockSize> bytes{};
  put_le32(bytes.data(), blockCount);
  bytes[4] = static_cast<std::uint8_t>(encoding);
  bytes[5] = flags;
  put_le64(bytes.data() + 8, size);
  std::copy(contentHash.begin(), contentHash.end(), bytes.begin() + 16);
  put_le64(bytes.data() + kRecordChecksumAt, checksum);
  return bytes;
}

bool StreamRecordFields::decode(std::span<const std::uint8_t> bytes, StreamRecordFields& fields) {
  if (bytes.size() != kStreamRecordBlockSize) return false;
  // Only the whole encoding passes here. A delta record's block has its own size and decoder.
  if (bytes[4] != static_cast<std::uint8_t>(RecordEncoding::whole)) return false;
  // Any flag bit outside kKnownRecordFlags, or a nonzero byte 6 or 7, refuses the block.
  if ((bytes[5] & ~kKnownRecordFlags) != 0 || bytes[6] != 0 || bytes[7] != 0) return false;
  fields.blockCount = get_le32(bytes.data());
  fields.encoding = static_cast<RecordEncoding>(bytes[4]);
  fields.flags = bytes[5];
  fields.size = get_le64(bytes.data() + 8);
  std::copy(bytes.begin() + 16, bytes.begin() + 32, fields.contentHash.begin());
  fields.checksum = get_le64(bytes.data() + kRecordChecksumAt);
  return true;
}

std::array<std::uint8_t, kDeltaRecordBlockSize> DeltaRecordFields::encode() const {
  std::array<std::uint8_t, kDeltaRecordBlockSize> bytes{};
  put_le32(bytes.data(), blockCount);
  // Always 2, whatever else the fields hold.
  bytes[4] = static_cast<std::uint8_t>(RecordEncoding::delta);
  bytes[5] = flags;
  put_le64(bytes.data() + 8, size);
  std::copy(contentHash.begin(), contentHash.end(), bytes.begin() + 16);
  // The same first 32 bytes as a whole record, then the old file's size at 32–39, its hash at
  // 40–55 and the checksum at 56–63.
  put_le64(bytes.data() + 32, oldSize);
  std::copy(oldHash.begin(), oldHash.end(), bytes.begin() + 40);
  put_le64(bytes.data() + kDeltaChecksumAt, checksum);
  return bytes;
}

bool DeltaRecordFields::decode(std::span<const std::uint8_t> bytes, DeltaRecordFields& fields) {
  if (bytes.size() != kDeltaRecordBlockSize) return false;
  if (bytes[4] != static_cast<std::uint8_t>(RecordEncoding::delta)) return false;
  // A delta is never branch filtered: it is made from the files as they are.
  if ((bytes[5] & ~kRecordLast) != 0 || bytes[6] != 0 || bytes[7] != 0) return false;
  fields.blockCount = get_le32(bytes.data());
  fields.flags = bytes[5];
  fields.size = get_le64(bytes.data() + 8);
  std::copy(bytes.begin() + 16, bytes.begin() + 32, fields.contentHash.begin());
  fields.oldSize = get_le64(bytes.data() + 32);
  std::copy(bytes.begin() + 40, bytes.begin() + 56, fields.oldHash.begin());
  fields.checksum = get_le64(bytes.data() + kDeltaChecksumAt);
  return true;
}

}  // namespace mendkit
