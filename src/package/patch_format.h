// The payload a patch executable carries after its program image, and the one
// place where its blocks and records are written and read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "package/byte_stream.h"

namespace mendkit {

// Layout: PatchHeader (six text blocks), the fileCount block, then per file a
// PatchFileEntry (name text block, blockCount block) and its data blocks.
// A block is a 4-byte unsigned little-endian length N followed by N bytes.
//
// A file's data goes in blocks of this many bytes, the last one holding the
// remainder (1 to kDataBlockSize bytes).
inline constexpr std::uint32_t kDataBlockSize = 10000;

// A data block's length field with this bit set holds a piece of a
// compressed payload's stream; the other bits give the bytes that follow.
// Programs that read only raw payloads take such a length for more than the
// file holds and refuse the payload as damaged.
inline constexpr std::uint32_t kStreamBlockFlag = 0x80000000u;

// A data block's length field, taken apart.
struct DataBlockLength {
  std::uint32_t stored = 0;  // the bytes that follow the field
  bool compressed = false;
};

// --- Compressed payloads (docs/payload-format.md) ---------------------------
//
// The fileCount block then holds 24 bytes: the count, the stream's format
// tag, its window, and the checksum of everything from the header's first
// byte to here. Each record's count block holds 40 bytes (a whole file):
// the block count, encoding, flags, the file's size and content hash, and
// the record's checksum, which chains on from the one before.
inline constexpr std::uint32_t kStreamCountBlockSize = 24;
inline constexpr std::uint32_t kStreamRecordBlockSize = 40;
inline constexpr std::array<std::uint8_t, 4> kStreamFormatTag = {'Z', 'S', 'T', '1'};

enum class RecordEncoding : std::uint8_t {
  whole = 1,  // the file's content, compressed in the payload's stream
  delta = 2,  // a delta against the installed file, in data blocks of its own
};

inline constexpr std::uint8_t kRecordLast = 0x01;          // the payload's last record
inline constexpr std::uint8_t kRecordBranchFilter = 0x02;  // x86 branch targets made absolute
inline constexpr std::uint8_t kKnownRecordFlags = kRecordLast | kRecordBranchFilter;

// The fileCount block of a compressed payload, less its length field.
struct StreamCountFields {
  std::uint32_t fileCount = 0;
  std::uint8_t windowLog = 0;
  std::uint64_t checksum = 0;  // of the header and the bytes before this field

  std::array<std::uint8_t, kStreamCountBlockSize> encode() const;
  // False when the tag or a reserved byte is not what this program writes.
  static bool decode(std::span<const std::uint8_t> bytes, StreamCountFields& fields);
};

// A record's count block in a compressed payload, less its length field.
struct StreamRecordFields {
  std::uint32_t blockCount = 0;
  RecordEncoding encoding = RecordEncoding::whole;
  std::uint8_t flags = 0;
  std::uint64_t size = 0;          // the file's size once installed
  std::array<std::uint8_t, 16> contentHash{};  // XXH3-128 of that content
  std::uint64_t checksum = 0;      // the record's chained checksum

  std::array<std::uint8_t, kStreamRecordBlockSize> encode() const;
  static bool decode(std::span<const std::uint8_t> bytes, StreamRecordFields& fields);
};

// A delta record's count block, less its length field: the block count,
// encoding (2), flags (the last-record bit only), the new file's size and
// hash, the old file's size and hash, and the chained checksum. Its data
// blocks hold the delta's bytes, outside the payload's stream.
inline constexpr std::uint32_t kDeltaRecordBlockSize = 64;
inline constexpr std::size_t kDeltaChecksumAt = kDeltaRecordBlockSize - 8;

struct DeltaRecordFields {
  std::uint32_t blockCount = 0;
  std::uint8_t flags = 0;
  std::uint64_t size = 0;       // the new file's size
  std::array<std::uint8_t, 16> contentHash{};  // XXH3-128 of the new content
  std::uint64_t oldSize = 0;    // the installed file the delta applies to
  std::array<std::uint8_t, 16> oldHash{};
  std::uint64_t checksum = 0;

  std::array<std::uint8_t, kDeltaRecordBlockSize> encode() const;
  static bool decode(std::span<const std::uint8_t> bytes, DeltaRecordFields& fields);
};

// Where a record's checksum sits in its count block's bytes (after the
// length field), and so how many bytes before it the checksum covers.
inline constexpr std::size_t kRecordChecksumAt = kStreamRecordBlockSize - 8;
inline constexpr std::size_t kCountChecksumAt = kStreamCountBlockSize - 8;

// The most a whole file's stored stream bytes can decode to: every zstd
// block holds at most 128 KiB and takes at least 4 stored bytes.
inline constexpr std::uint64_t kLargestDecodeRatio = 32768;

struct PatchHeader {
  std::string updateVersion;
  std::string applicationPatchVersion;
  std::string applicationLongName;
  std::string applicationShortName;
  std::string applicationExe;
  std::string minimumMajorVersion;

  static constexpr int kFieldCount = 6;
  // The fields in payload order.
  std::array<std::string*, kFieldCount> fields() {
    return {&updateVersion,  &applicationPatchVersion, &applicationLongName,
            &applicationShortName, &applicationExe, &minimumMajorVersion};
  }
  std::array<const std::string*, kFieldCount> fields() const {
    return {&updateVersion,  &applicationPatchVersion, &applicationLongName,
            &applicationShortName, &applicationExe, &minimumMajorVersion};
  }
};

struct PatchFileEntry {
  std::string name;  // relative path, starting with "\", backslash-separated
  std::uint32_t blockCount = 0;
};

void put_le32(std::uint8_t* out, std::uint32_t value);
std::uint32_t get_le32(const std::uint8_t* in);

// The number of data blocks a file of this length takes.
std::uint32_t block_count_for(std::uint64_t length);

// --- Writing ---------------------------------------------------------------

void write_block(ByteSink& sink, const void* data, std::uint32_t count);
// The text and its terminating zero, which the block carries.
void write_text_block(ByteSink& sink, const std::string& text);
// A count (fileCount, blockCount): a block of 4 bytes.
void write_count_block(ByteSink& sink, std::uint32_t count);
void write_patch_header(ByteSink& sink, const PatchHeader& header);
// A piece of a compressed payload's stream: its bytes behind a flagged length.
void write_stream_block(ByteSink& sink, const void* data, std::uint32_t count);
void put_le64(std::uint8_t* out, std::uint64_t value);
std::uint64_t get_le64(const std::uint8_t* in);

// --- Reading ---------------------------------------------------------------

// Reads one block into buffer (released first) and its length. False when
// the 4 length bytes or the N bytes are not all there; a length larger than
// what remains fails before anything that size is allocated.
bool read_block(ByteSource& source, std::vector<std::uint8_t>& buffer, std::uint32_t& length);

// A text block's text: its bytes up to the first zero, or all of them.
std::string block_text(const std::vector<std::uint8_t>& buffer);
bool read_text_block(ByteSource& source, std::string& text);

// A count block (fileCount, blockCount): its first four bytes, whatever
// follows them in the block. False when the block is short: fewer than 4
// bytes, or cut off by the end of the payload.
bool read_count_block(ByteSource& source, std::uint32_t& count);

// Reads the header fields in order, storing each as soon as its block was
// read whole; the fields from the first failed one on keep their values.
// Returns how many were read (kFieldCount when all were).
int read_patch_header_fields(ByteSource& source, PatchHeader& header);

// A data block's length, once its bytes are known to be all there; the
// bytes themselves are then read (or skipped) by the caller.
bool read_data_block_length(ByteSource& source, std::uint32_t& length);
// The same with the stream flag apart from the stored length, which must
// lie within the file.
bool read_data_block_length(ByteSource& source, DataBlockLength& length);

}  // namespace mendkit
