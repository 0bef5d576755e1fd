// The payload that follows the program image in a patch executable:
//   PatchHeader (six text blocks), the fileCount number block, then for each
//   file a PatchFileEntry (name text block, blockCount number block) and its
//   data blocks of kDataBlockSize bytes, the last one holding the remainder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "package/blocks.h"

namespace mendkit {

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

void write_patch_header(ByteSink& sink, const PatchHeader& header);

// Reads the header fields in order, storing each as soon as its block was
// read whole. Returns how many fields were read (6 when all were); the fields
// from the first failed one on are left as they were.
int read_patch_header_fields(ByteSource& source, PatchHeader& header);

void write_file_count(ByteSink& sink, std::uint32_t fileCount);
bool read_file_count(ByteSource& source, std::uint32_t& fileCount);

// The number of data blocks a file of this length takes.
std::uint32_t block_count_for(std::uint64_t length);

// The record's name and block count; the data blocks follow separately.
void write_file_entry(ByteSink& sink, const PatchFileEntry& entry);
bool read_file_entry(ByteSource& source, PatchFileEntry& entry);

}  // namespace mendkit
