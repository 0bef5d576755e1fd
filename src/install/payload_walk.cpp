// The structure walk over every file record, before the first file is written.
#include "install/payload_walk.h"

#include <vector>

#include "core/reporting.h"
#include "install/target_folders.h"
#include "package/buffered_file_source.h"
#include "package/patch_format.h"
#include "package/stored_name.h"
#include "platform/held_folder.h"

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

RecordCheck refuse_target(const std::string& targetPath, std::uint32_t code, Reporter& reporter,
                          const ApplicationSettings& settings) {
  report_system_error(reporter, "Error creating update file - " + targetPath, code, settings);
  return {"Error creating update file " + targetPath, true};
}

RecordCheck walk_payload(BufferedFileSource& source, std::uint32_t fileCount,
                         const platform::HeldFolder& root, Reporter& reporter,
                         const ApplicationSettings& settings) {
  // Enough for a block's length, or a record's name and count, per read:
  // the data in between is skipped, never copied.
  source.set_read_ahead(512);
  const std::string& folder = root.path();
  std::vector<std::string> names;
  for (std::uint32_t index = 0; index < fileCount; ++index) {
    std::string name;
    if (!read_text_block(source, name)) return {name_read_failure(index)};
    if (!is_confined_name(name)) return {name_refusal(index, name)};
    std::uint32_t blockCount = 0;
    if (!read_count_block(source, blockCount)) {
      return {block_count_failure(target_path_for(folder, name))};
    }
    for (std::uint32_t block = 0; block < blockCount; ++block) {
      std::uint32_t length = 0;
      if (!read_data_block_length(source, length) || !source.skip(length)) {
        return {data_block_failure(index)};
      }
    }
    names.push_back(std::move(name));
  }
  // A damaged payload is told first; then a target that cannot be written
  // where it goes: refused now, before any file or folder is made.
  for (const std::string& name : names) {
    if (const platform::ErrorCode code = check_target(root, split_stored_name(name))) {
      return refuse_target(target_path_for(folder, name), code, reporter, settings);
    }
  }
  return {};
}

}  // namespace mendkit
