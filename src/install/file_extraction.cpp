// Extracting one record: folders made, target held, blocks copied into a
// temporary file, which then replaces the target in one rename.
#include "install/file_extraction.h"

#include <algorithm>

#include "core/reporter.h"
#include "core/reporting.h"
#include "install/install_request.h"
#include "install/payload_walk.h"
#include "install/target_folders.h"
#include "package/buffered_file_source.h"
#include "package/patch_format.h"
#include "package/stored_name.h"
#include "platform/held_folder.h"
#include "platform/replacement_file.h"

namespace mendkit {

namespace {

constexpr std::size_t kWriteBufferSize = 256 * 1024;

}  // namespace

FileExtraction::FileExtraction(const InstallRequest& request, const platform::HeldFolder& root,
                               std::uint32_t filesTotal, bool flushEachFile,
                               DataBlocks blocks)
    : request_(request),
      root_(root),
      folders_(root),
      filesTotal_(filesTotal),
      flushing_(flushEachFile ? std::make_unique<platform::FlushPool>() : nullptr),
      buffer_(kWriteBufferSize) {
  if (blocks == DataBlocks::someCompressed) decoder_.emplace();
}

ExtractionResult FileExtraction::extract_file(BufferedFileSource& source, std::uint32_t index) {
  Reporter& reporter = request_.reporter;
  std::string name;
  if (!read_text_block(source, name)) return {name_read_failure(index)};
  if (!is_confined_name(name)) return {name_refusal(index, name)};

  const std::string target = target_path_for(request_.installationFolder, name);
  reporter.debug_log("    Extracting file (" + std::to_string(index + 1) + "/" +
                     std::to_string(filesTotal_) + "): " + name + "\n        to: " + target);
  show_progress(index, name, "");
  const TargetName parts = split_stored_name(name);
  if (folders_.hold(parts.folders) != platform::error::kSuccess) {
    reporter.debug_log("   Creating folder: " + parent_folder_of(target));
    // A folder that could not be made says why (no space, access denied),
    // rather than the create's "cannot find the path" that would follow.
    const platform::ErrorCode made = create_folder_path(root_, parts.folders, reporter);
    if (const platform::ErrorCode error = folders_.hold(parts.folders)) {
      return refuse_create(target, made != platform::error::kSuccess ? made : error);
    }
  }
  const platform::HeldFolder& folder = folders_.deepest();
  if (tidied_.insert(parent_folder_of(target)).second) remove_leftover_temporaries(folder);
  if (folder.kind_of(parts.leaf) == platform::EntryKind::file) folder.clear_attributes(parts.leaf);

  platform::ReplacementFile output;
  platform::ErrorCode opened = output.open(folder, parts.leaf);
  if (opened != platform::error::kSuccess && flushing_) {
    // A payload that names a file twice may find it held by its flush: once
    // every flush is done, the target is free again (asking the pool first
    // whether any is still running would race with the last one ending).
    if (ExtractionResult flushed = finish(); !flushed.error.empty()) return flushed;
    opened = output.open(folder, parts.leaf);
  }
  if (opened != platform::error::kSuccess) return refuse_create(target, opened);
  std::uint32_t blockCount = 0;
  if (!read_count_block(source, blockCount)) return {block_count_failure(target)};
  if (std::string error = decoder_ ? copy_decoded_blocks(source, output, blockCount, index, name)
                                   : copy_blocks(source, output, blockCount, index, name);
      !error.empty()) {
    return {std::move(error)};
  }
  if (const platform::ErrorCode error =
          flushing_ ? output.commit(*flushing_) : output.commit(false)) {
    return refuse_create(target, error);
  }
  return {};
}

ExtractionResult FileExtraction::finish() {
  std::string failed;
  if (!flushing_) return {};
  if (const platform::ErrorCode error = flushing_->drain(failed)) return refuse_create(failed, error);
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

std::string FileExtraction::copy_decoded_blocks(BufferedFileSource& source,
                                                platform::ReplacementFile& output,
                                                std::uint32_t blockCount, std::uint32_t index,
                                                const std::string& storedName) {
  decoder_->start_file();
  std::size_t filled = 0;
  for (std::uint32_t remaining = blockCount; remaining > 0; --remaining) {
    DataBlockLength length;
    if (!read_data_block_length(source, length)) return data_block_failure(index);
    const auto block = decoder_->read(source, length, remaining == 1);
    if (!block) return data_block_failure(index);
    if (buffer_.size() - filled < block->size()) {
      output.write(buffer_.data(), filled);
      filled = 0;
    }
    std::copy(block->begin(), block->end(), buffer_.begin() + static_cast<std::ptrdiff_t>(filled));
    filled += block->size();
    const auto percent = std::uint64_t{blockCount - remaining} * 100 / blockCount;
    show_progress(index, storedName, " (" + std::to_string(percent) + "%)");
  }
  if (filled > 0) output.write(buffer_.data(), filled);
  return {};
}

ExtractionResult FileExtraction::refuse_create(const std::string& target, std::uint32_t code) {
  return refuse_target(target, code, request_.reporter, request_.settings);
}

void FileExtraction::show_progress(std::uint32_t index, const std::string& storedName,
                                   const std::string& suffix) {
  request_.reporter.set_status_lines(
      "Total files to be updated " + std::to_string(filesTotal_),
      "Updating file " + std::to_string(index + 1) + ": " + storedName + suffix);
}

}  // namespace mendkit
