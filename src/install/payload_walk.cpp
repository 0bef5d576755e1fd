// The structure walk over every file record, before the first file is written.
#include "install/payload_walk.h"

#include <set>
#include <vector>

#include "core/reporter.h"
#include "core/reporting.h"
#include "install/space_check.h"
#include "install/target_folders.h"
#include "package/buffered_file_source.h"
#include "package/data_block_decoder.h"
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

namespace {

// The records' names and the sizes their files will have.
struct RecordList {
  std::vector<std::string> names;
  std::vector<std::uint64_t> sizes;
};

// Walks the records. Without a decoder the data blocks are skipped, and the
// first compressed block ends the walk with compressedBlocks set; with one,
// every block is read and checked.
RecordCheck read_records(BufferedFileSource& source, std::uint32_t fileCount,
                         const std::string& folder, DataBlockDecoder* decoder,
                         RecordList& records) {
  for (std::uint32_t index = 0; index < fileCount; ++index) {
    std::string name;
    if (!read_text_block(source, name)) return {name_read_failure(index)};
    if (!is_confined_name(name)) return {name_refusal(index, name)};
    std::uint32_t blockCount = 0;
    if (!read_count_block(source, blockCount)) {
      return {block_count_failure(target_path_for(folder, name))};
    }
    if (decoder) decoder->start_file();
    std::uint64_t size = 0;
    for (std::uint32_t block = 0; block < blockCount; ++block) {
      DataBlockLength length;
      if (!read_data_block_length(source, length)) return {data_block_failure(index)};
      if (decoder) {
        const auto data = decoder->read(source, length, block + 1 == blockCount);
        if (!data) return {data_block_failure(index)};
        size += data->size();
        continue;
      }
      if (length.compressed) {
        RecordCheck compressed;
        compressed.compressedBlocks = true;
        return compressed;
      }
      if (!source.skip(length.stored)) return {data_block_failure(index)};
      size += length.stored;
    }
    records.names.push_back(std::move(name));
    records.sizes.push_back(size);
  }
  return {};
}

}  // namespace

RecordCheck walk_payload(BufferedFileSource& source, std::uint32_t fileCount,
                         const platform::HeldFolder& root, Reporter& reporter,
                         const ApplicationSettings& settings) {
  // Where the payload is read rather than mapped: enough for a block's
  // length, or a record's name and count, per read; the data in between is
  // skipped, never copied.
  source.set_read_ahead(512);
  const std::string& folder = root.path();
  const std::uint64_t recordsStart = source.position();
  RecordList records;
  RecordCheck walked = read_records(source, fileCount, folder, nullptr, records);
  const bool compressedBlocks = walked.compressedBlocks;
  if (compressedBlocks) {
    // Compressed blocks are checked by inflating them, and the raw ones
    // between them by their sizes: the walk starts again, reading it all.
    source.seek_to(recordsStart);
    source.set_read_ahead(BufferedFileSource::kBufferSize);
    DataBlockDecoder decoder;
    records = {};
    walked = read_records(source, fileCount, folder, &decoder, records);
  }
  if (!walked.error.empty()) return walked;
  const std::vector<std::string>& names = records.names;
  const std::vector<std::uint64_t>& sizes = records.sizes;
  platform::VolumeSpace space;
  if (root.free_space(space) != platform::error::kSuccess) {
    space = {UINT64_MAX, 1, UINT64_MAX};  // a volume that cannot tell is not refused for it
  }
  SpaceNeeded needed(space.allocationUnit);
  std::set<std::string> newFolders;
  FolderChain chain(root);
  // A damaged payload is told first; then a target that cannot be written
  // where it goes: refused now, before any file or folder is made.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!name_fits_platform(names[i])) {
      return refuse_target(target_path_for(folder, names[i]), platform::error::kFilenameTooLong,
                           reporter, settings);
    }
    const TargetName target = split_stored_name(names[i]);
    TargetFacts facts;
    if (const platform::ErrorCode code = check_target(chain, target, &facts)) {
      return refuse_target(target_path_for(folder, names[i]), code, reporter, settings);
    }
    std::string key;
    for (std::size_t depth = 0; depth < target.folders.size(); ++depth) {
      key += '\\' + target.folders[depth];
      if (depth >= facts.foldersPresent && newFolders.insert(key).second) needed.add_folder();
    }
    needed.add_file(sizes[i], facts.leafSize, facts.leafPresent);
  }
  if (std::string refusal = space_refusal(needed, space); !refusal.empty()) {
    reporter.message_box(refusal, message_caption(settings));
    return {std::move(refusal), false, true};
  }
  RecordCheck passed;
  passed.compressedBlocks = compressedBlocks;
  return passed;
}

}  // namespace mendkit
