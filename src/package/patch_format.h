// The payload a patch executable carries after its program image, and the one
// place where its blocks and records are written and read.
#pragma once

#include <array>
#include <cstdint>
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

// A data block's length field with this bit set marks a compressed block:
// the other bits give its stored length, and its bytes are one zlib stream
// (package/block_codec.h) that inflates to the block's data.
inline constexpr std::uint32_t kCompressedBlockFlag = 0x80000000u;

// A data block's length field, taken apart.
struct DataBlockLength {
  std::uint32_t stored = 0;  // the bytes that follow the field
  bool compressed = false;
};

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
// A compressed data block: its stored bytes behind a flagged length.
void write_compressed_block(ByteSink& sink, const void* data, std::uint32_t count);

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
// The same for a payload that may hold compressed blocks: the flag apart
// from the stored length, which must lie within the file.
bool read_data_block_length(ByteSource& source, DataBlockLength& length);

}  // namespace mendkit
