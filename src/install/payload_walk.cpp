#include "install/payload_walk.h"

#include <vector>

#include "package/blocks.h"
#include "package/buffered_file_source.h"
#include "package/stored_name.h"

namespace mendkit {

namespace {

bool read_length(BufferedFileSource& source, std::uint32_t& length) {
  std::uint8_t bytes[4];
  if (source.read(bytes, sizeof bytes) != sizeof bytes) return false;
  length = get_le32(bytes);
  return true;
}

}  // namespace

std::string name_read_failure(std::uint32_t index) {
  return "Error reading file name from file " + std::to_string(index);
}

std::string name_refusal(std::uint32_t index, const std::string& storedName) {
  return "Invalid update file name " + std::to_string(index) + ": " + storedName;
}

std::string block_count_failure(const std::string& targetPath) {
  return "Error reading file block\nFile = " + targetPath;
}

std::string data_block_failure(std::uint32_t index) {
  return "Error reading file block " + std::to_string(index);
}

std::string target_path_for(const std::string& installationFolder, const std::string& storedName) {
  return installationFolder + stored_name_as_path(storedName);
}

bool read_block_count(BufferedFileSource& source, std::uint32_t& blockCount) {
  std::uint32_t length = 0;
  if (!read_length(source, length) || length < 4 || length > source.remaining()) return false;
  std::uint8_t bytes[4];
  source.read(bytes, sizeof bytes);
  blockCount = get_le32(bytes);
  return source.skip(length - 4);
}

bool read_data_block_length(BufferedFileSource& source, std::uint32_t& length) {
  return read_length(source, length) && length <= source.remaining();
}

std::string walk_payload(BufferedFileSource& source, std::uint32_t fileCount,
                         const std::string& installationFolder) {
  // Enough for a block's length, or a record's name and count, per read:
  // the data in between is skipped, never copied.
  source.set_read_ahead(512);
  std::vector<std::uint8_t> nameBlock;
  for (std::uint32_t index = 0; index < fileCount; ++index) {
    std::uint32_t length = 0;
    if (!read_block(source, nameBlock, length)) return name_read_failure(index);
    const std::string name = block_text(nameBlock);
    if (!is_confined_name(name)) return name_refusal(index, name);
    std::uint32_t blockCount = 0;
    if (!read_block_count(source, blockCount)) {
      return block_count_failure(target_path_for(installationFolder, name));
    }
    for (std::uint32_t block = 0; block < blockCount; ++block) {
      if (!read_data_block_length(source, length) || !source.skip(length)) {
        return data_block_failure(index);
      }
    }
  }
  return {};
}

}  // namespace mendkit
