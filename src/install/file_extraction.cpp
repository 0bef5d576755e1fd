// Extracting one record: folders made, target held, blocks copied into a
// temporary file, which then replaces the target in one rename.
#include "install/file_extraction.h"

#include <algorithm>
#include <cerrno>

#include "core/reporter.h"
#include "core/reporting.h"
#include "install/crt_errno.h"
#include "install/install_request.h"
#include "install/payload_walk.h"
#include "package/buffered_file_source.h"
#include "package/patch_format.h"
#include "package/stored_name.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"

namespace mendkit {

namespace {

constexpr std::size_t kWriteBufferSize = 256 * 1024;

}  // namespace

FileExtraction::FileExtraction(const InstallRequest& request, std::uint32_t filesTotal)
    : request_(request), filesTotal_(filesTotal), buffer_(kWriteBufferSize) {}

ExtractionResult FileExtraction::extract_file(BufferedFileSource& source, std::uint32_t index) {
  Reporter& reporter = request_.reporter;
  std::string name;
  if (!read_text_block(source, name)) return {name_read_failure(index)};
  if (!is_confined_name(name)) return {name_refusal(index, name)};

  const std::string target = target_path_for(request_.installationFolder, name);
  reporter.debug_log("    Extracting file (" + std::to_string(index + 1) + "/" +
                     std::to_string(filesTotal_) + "): " + name + "\n        to: " + target);
  show_progress(index, name, "");
  const std::string folder = parent_folder_of(target);
  if (!platform::path_exists(folder)) {
    reporter.debug_log("   Creating folder: " + folder);
    create_folder_path(folder, reporter);
  }
  if (platform::path_exists(target)) platform::clear_attributes(target);

  platform::ReplacementFile output;
  if (const platform::ErrorCode error = output.open(target)) return refuse_create(target, error);
  std::uint32_t blockCount = 0;
  if (!read_count_block(source, blockCount)) return {block_count_failure(target)};
  if (std::string error = copy_blocks(source, output, blockCount, index, name); !error.empty()) {
    return {std::move(error)};
  }
  if (const platform::ErrorCode error = output.commit()) return refuse_create(target, error);
  return {};
}

std::string FileExtraction::copy_blocks(BufferedFileSource& source,
                                        platform::ReplacementFile& output,
                                        std::uint32_t blockCount, std::uint32_t index,
                                        const std::string& storedName) {
  // Blocks are gathered in the buffer and written in large pieces: one
  // write call per buffer, not per 10000-byte block.
  std::size_t filled = 0;
  for (std::uint32_t remaining = blockCount; remaining > 0; --remaining) {
    std::uint32_t length = 0;
    if (!read_data_block_length(source, length)) return data_block_failure(index);
    while (length > 0) {
      if (filled == buffer_.size()) {
        output.write(buffer_.data(), filled);
        filled = 0;
      }
      const std::size_t take = std::min<std::size_t>(length, buffer_.size() - filled);
      if (source.read(buffer_.data() + filled, take) != take) return data_block_failure(index);
      filled += take;
      length -= static_cast<std::uint32_t>(take);
    }
    // The share of blocks written before this one: 0 after the first, never 100.
    const auto percent = std::uint64_t{blockCount - remaining} * 100 / blockCount;
    show_progress(index, storedName, " (" + std::to_string(percent) + "%)");
  }
  if (filled > 0) output.write(buffer_.data(), filled);
  return {};
}

ExtractionResult FileExtraction::refuse_create(const std::string& target, std::uint32_t code) {
  report_system_error(request_.reporter, "Error creating update file - " + target, code,
                      request_.settings);
  return {"Error creating update file " + target, true};
}

void FileExtraction::show_progress(std::uint32_t index, const std::string& storedName,
                                   const std::string& suffix) {
  request_.reporter.set_status_lines(
      "Total files to be updated " + std::to_string(filesTotal_),
      "Updating file " + std::to_string(index + 1) + ": " + storedName + suffix);
}

void create_folder_path(const std::string& folder, Reporter& reporter) {
  if (platform::path_exists(folder)) return;
  const std::string parent = parent_folder_of(folder);
  // The climb ends at the root: "" for "/a" (Linux), "C:" for "C:\a".
  if (!parent.empty() && !platform::path_exists(parent)) create_folder_path(parent, reporter);
  const platform::ErrorCode code = platform::make_folder(folder);
  // The log speaks the C runtime's errno, as a failed _mkdir would give it.
  const long errnoValue = crt_errno_for(code);
  if (code != platform::error::kSuccess && errnoValue != EEXIST) {
    reporter.debug_log("\n\nERROR:\n    Failed to create folder: " + parent + "\n    in: " + folder +
                       "\n    Error code: " + std::to_string(errnoValue));
  }
}

}  // namespace mendkit
