#include "package/patch_format.h"

namespace mendkit {

namespace {

bool read_number_block(ByteSource& source, std::uint32_t& value) {
  std::vector<std::uint8_t> buffer;
  std::uint32_t length = 0;
  return read_block(source, buffer, length) && block_number(buffer, value);
}

bool read_text_block(ByteSource& source, std::string& text) {
  std::vector<std::uint8_t> buffer;
  std::uint32_t length = 0;
  if (!read_block(source, buffer, length)) return false;
  text = block_text(buffer);
  return true;
}

}  // namespace

void write_patch_header(ByteSink& sink, const PatchHeader& header) {
  for (const std::string* field : header.fields()) write_text_block(sink, *field);
}

int read_patch_header_fields(ByteSource& source, PatchHeader& header) {
  int count = 0;
  for (std::string* field : header.fields()) {
    if (!read_text_block(source, *field)) break;
    ++count;
  }
  return count;
}

void write_file_count(ByteSink& sink, std::uint32_t fileCount) {
  write_number_block(sink, fileCount);
}

bool read_file_count(ByteSource& source, std::uint32_t& fileCount) {
  return read_number_block(source, fileCount);
}

std::uint32_t block_count_for(std::uint64_t length) {
  return static_cast<std::uint32_t>((length + kDataBlockSize - 1) / kDataBlockSize);
}

void write_file_entry(ByteSink& sink, const PatchFileEntry& entry) {
  write_text_block(sink, entry.name);
  write_number_block(sink, entry.blockCount);
}

bool read_file_entry(ByteSource& source, PatchFileEntry& entry) {
  return read_text_block(source, entry.name) && read_number_block(source, entry.blockCount);
}

}  // namespace mendkit
