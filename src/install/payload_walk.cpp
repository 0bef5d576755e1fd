// The structure walk over every file record, before the first file is written.
#include "install/payload_walk.h"

#include "package/buffered_file_source.h"
#include "package/patch_format.h"
#include "package/stored_name.h"

namespace mendkit {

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

std::string walk_payload(BufferedFileSource& source, std::uint32_t fileCount,
                         const std::string& installationFolder) {
  // Enough for a block's length, or a record's name and count, per read:
  // the data in between is skipped, never copied.
  source.set_read_ahead(512);
  for (std::uint32_t index = 0; index < fileCount; ++index) {
    std::string name;
    if (!read_text_block(source, name)) return name_read_failure(index);
    if (!is_confined_name(name)) return name_refusal(index, name);
    std::uint32_t blockCount = 0;
    if (!read_count_block(source, blockCount)) {
      return block_count_failure(target_path_for(installationFolder, name));
    }
    for (std::uint32_t block = 0; block < blockCount; ++block) {
      std::uint32_t length = 0;
      if (!read_data_block_length(source, length) || !source.skip(length)) {
        return data_block_failure(index);
      }
    }
  }
  return {};
}

}  // namespace mendkit
