#include "install/file_extraction.h"

#include <algorithm>
#include <cerrno>

#include "core/dialog_state.h"
#include "core/reporter.h"
#include "core/reporting.h"
#include "install/payload_walk.h"
#include "package/blocks.h"
#include "package/buffered_file_source.h"
#include "package/stored_name.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"

namespace mendkit {

namespace {

// The path up to, not including, its last separator; empty when it has none.
std::string parent_of(const std::string& path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

namespace {
constexpr std::size_t kWriteBufferSize = 256 * 1024;
}  // namespace

FileExtraction::FileExtraction(DialogState& state, Reporter& reporter)
    : state_(state), reporter_(reporter), buffer_(kWriteBufferSize) {}

std::string FileExtraction::extract_file(BufferedFileSource& source) {
  const std::uint32_t index = state_.filesDone;
  std::vector<std::uint8_t> nameBlock;
  std::uint32_t length = 0;
  if (!read_block(source, nameBlock, length)) return name_read_failure(index);
  const std::string name = block_text(nameBlock);
  if (!is_confined_name(name)) return name_refusal(index, name);

  const std::string target = target_path_for(state_.installationFolder, name);
  reporter_.debug_log("    Extracting file (" + std::to_string(index + 1) + "/" +
                      std::to_string(state_.filesTotal) + "): " + name + "\n        to: " + target);
  show_progress(name, "");
  const std::string folder = parent_of(target);
  if (!platform::path_exists(folder)) {
    reporter_.debug_log("   Creating folder: " + folder);
    create_folder_path(folder, reporter_);
  }
  if (platform::path_exists(target)) platform::clear_attributes(target);

  platform::ReplacementFile output;
  platform::ErrorCode error = 0;
  if (!output.open(target, error)) return refuse_create(target, error);
  std::uint32_t blockCount = 0;
  if (!read_block_count(source, blockCount)) return block_count_failure(target);
  if (std::string result = copy_blocks(source, output, blockCount, name); !result.empty()) {
    return result;
  }
  if (!output.commit(error)) return refuse_create(target, error);
  return {};
}

std::string FileExtraction::copy_blocks(BufferedFileSource& source,
                                        platform::ReplacementFile& output,
                                        std::uint32_t blockCount, const std::string& storedName) {
  // Blocks are gathered in the buffer and written in large pieces: one
  // write call per buffer, not per 10000-byte block.
  std::size_t filled = 0;
  for (std::uint32_t remaining = blockCount; remaining > 0; --remaining) {
    std::uint32_t length = 0;
    if (!read_data_block_length(source, length)) return data_block_failure(state_.filesDone);
    while (length > 0) {
      if (filled == buffer_.size()) {
        output.write(buffer_.data(), filled);
        filled = 0;
      }
      const std::size_t take = std::min<std::size_t>(length, buffer_.size() - filled);
      if (source.read(buffer_.data() + filled, take) != take) {
        return data_block_failure(state_.filesDone);
      }
      filled += take;
      length -= static_cast<std::uint32_t>(take);
    }
    // The share of blocks written before this one: 0 after the first, never 100.
    const auto percent = std::uint64_t{blockCount - remaining} * 100 / blockCount;
    show_progress(storedName, " (" + std::to_string(percent) + "%)");
  }
  if (filled > 0) output.write(buffer_.data(), filled);
  return {};
}

std::string FileExtraction::refuse_create(const std::string& target, std::uint32_t code) {
  state_.runOutcome = RunOutcome::targetRefused;
  report_system_error(reporter_, "Error creating update file - " + target, code);
  return "Error creating update file " + target;
}

void FileExtraction::show_progress(const std::string& storedName, const std::string& suffix) {
  reporter_.set_status_lines(
      "Total files to be updated " + std::to_string(state_.filesTotal),
      "Updating file " + std::to_string(state_.filesDone + 1) + ": " + storedName + suffix);
}

void create_folder_path(const std::string& folder, Reporter& reporter) {
  if (platform::path_exists(folder)) return;
  const std::string parent = parent_of(folder);
  // The climb ends at the root: "" for "/a" (Linux), "C:" for "C:\a".
  if (!parent.empty() && !platform::path_exists(parent)) create_folder_path(parent, reporter);
  int errnoValue = 0;
  if (!platform::make_folder(folder, errnoValue) && errnoValue != EEXIST) {
    reporter.debug_log("\n\nERROR:\n    Failed to create folder: " + parent + "\n    in: " + folder +
                       "\n    Error code: " + std::to_string(errnoValue));
  }
}

}  // namespace mendkit
