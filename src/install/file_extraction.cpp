// Extracting one record: folders made, target held, blocks copied into a
// temporary file, which then replaces the target in one rename.
#include "install/file_extraction.h"

#include <algorithm>

#include "core/reporter.h"
#include "core/reporting.h"
#include "install/decoding_thread.h"
#include "install/delta_bases.h"
#include "install/install_request.h"
#include "install/payload_check.h"
#include "install/target_folders.h"
#include "package/buffered_file_source.h"
#include "package/checksum.h"
#include "package/delta_codec.h"
#include "package/file_bytes.h"
#include "package/patch_format.h"
#include "package/stored_name.h"
#include "platform/held_folder.h"
#include "platform/replacement_file.h"

namespace mendkit {

namespace {

constexpr std::size_t kWriteBufferSize = 256 * 1024;

}  // namespace

FileExtraction::FileExtraction(const InstallRequest& request, const platform::HeldFolder& root,
                               const PayloadPlan& plan, BufferedFileSource& source,
                               DecodingThread* decoding, bool flushEachFile,
                               DeltaBases* bases)
    : request_(request),
      root_(root),
      plan_(plan),
      source_(source),
      decoding_(decoding),
      bases_(bases),
      folders_(root),
      flushEachFile_(flushEachFile) {
  if (plan.kind == PayloadKind::raw) buffer_.resize(kWriteBufferSize);
}

ExtractionResult FileExtraction::extract_file(std::uint32_t index) {
  Reporter& reporter = request_.reporter;
  const PlannedFile& file = plan_.files[index];
  const std::string& name = file.storedName;
  const std::string target = target_path_for(request_.installationFolder, name);
  reporter.debug_log("    Extracting file (" + std::to_string(index + 1) + "/" +
                     std::to_string(plan_.fileCount) + "): " + name + "\n        to: " + target);
  show_progress(index, name, "");
  const bool delta = file.is_delta() && bases_ != nullptr;
  if (delta && bases_->state(index) == DeltaBases::State::current) {
    // Found as the new version by the check: an earlier run put it there.
    reporter.debug_log("        Already current: " + name);
    return {};
  }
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

  platform::ReplacementFile output;
  const auto open_output = [&] {
    if (delta) return output.open_over(folder, parts.leaf, bases_->held(index));
    platform::ErrorCode code = output.open(folder, parts.leaf);
    if (code == platform::error::kAccessDenied &&
        folder.kind_of(parts.leaf) == platform::EntryKind::file) {
      // Attributes in the way (read-only) are cleared only where they
      // refused the target: an ordinary file pays no look at them.
      folder.clear_attributes(parts.leaf);
      code = output.open(folder, parts.leaf);
    }
    return code;
  };
  // A held old file is not opened again, so what would stand in the way
  // of the rename over it (read-only) goes first.
  if (delta) folder.clear_attributes(parts.leaf);
  platform::ErrorCode opened = open_output();
  if (opened != platform::error::kSuccess && flushEachFile_) {
    // A payload that names a file twice may find it held by its flush: once
    // every flush is done, the target is free again (asking the pool first
    // whether any is still running would race with the last one ending).
    if (ExtractionResult flushed = finish(); !flushed.error.empty()) return flushed;
    opened = open_output();
  }
  if (opened != platform::error::kSuccess) return refuse_create(target, opened);
  if (std::string error = delta       ? apply_delta(file, output, index)
                          : decoding_ ? copy_decoded(file, output, index)
                                      : copy_blocks(file, output, index);
      !error.empty()) {
    return {std::move(error)};
  }
  const platform::ErrorCode committed =
      flushEachFile_ ? output.commit(workers_) : output.commit_releasing(workers_);
  if (delta) bases_->release(index);
  if (committed != platform::error::kSuccess) return refuse_create(target, committed);
  return {};
}

ExtractionResult FileExtraction::finish() {
  std::string failed;
  if (const platform::ErrorCode error = workers_.drain(failed)) return refuse_create(failed, error);
  return {};
}

std::string FileExtraction::copy_blocks(const PlannedFile& file,
                                        platform::ReplacementFile& output, std::uint32_t index) {
  // Blocks are gathered in the buffer and written in large pieces: one
  // write call per buffer, not per 10000-byte block.
  source_.seek_to(file.dataStart);
  std::size_t filled = 0;
  for (std::uint32_t done = 0; done < file.blockCount; ++done) {
    std::uint32_t length = 0;
    if (!read_data_block_length(source_, length)) return data_block_failure(index);
    while (length > 0) {
      if (filled == buffer_.size()) {
        output.write(buffer_.data(), filled);
        filled = 0;
      }
      const std::size_t take = std::min<std::size_t>(length, buffer_.size() - filled);
      if (source_.read(buffer_.data() + filled, take) != take) return data_block_failure(index);
      filled += take;
      length -= static_cast<std::uint32_t>(take);
    }
    show_block_progress(index, file, done + 1);
  }
  if (filled > 0) output.write(buffer_.data(), filled);
  return {};
}

std::string FileExtraction::copy_decoded(const PlannedFile& file,
                                         platform::ReplacementFile& output, std::uint32_t index) {
  for (;;) {
    const DecodingThread::Piece piece = decoding_->next();
    switch (piece.kind) {
      case DecodingThread::Piece::Kind::content:
        output.write(piece.bytes.data(), piece.bytes.size());
        decoding_->release(piece);
        show_block_progress(index, file, piece.blocksRead);
        break;
      case DecodingThread::Piece::Kind::decoded:
        return {};
      case DecodingThread::Piece::Kind::damaged:
        // Only a faulty packer writes a stream that passed the payload
        // check and still fails: the temporary goes, the target stays.
        return data_block_failure(index);
    }
  }
}

std::string FileExtraction::apply_delta(const PlannedFile& file,
                                        platform::ReplacementFile& output, std::uint32_t index) {
  // The old file in pieces from its held handle, the delta from the
  // record's blocks; the new content is checked before it replaces the old.
  if (buffer_.size() < kWriteBufferSize) buffer_.resize(kWriteBufferSize);
  FileBytes old(bases_->held(index));
  RecordBytes stored(source_, file);
  ContentHasher hasher;
  std::uint64_t produced = 0;
  try {
    DeltaDecoder decoder(stored, old, file.size);
    for (std::size_t got; (got = decoder.read(buffer_)) > 0;) {
      hasher.update(std::span(buffer_.data(), got));
      output.write(buffer_.data(), got);
      produced += got;
      if (file.size > 0) {
        const auto percent = std::min<std::uint64_t>(produced * 100 / file.size, 99);
        show_progress(index, file.storedName, " (" + std::to_string(percent) + "%)");
      }
    }
  } catch (const DeltaError&) {
    return data_block_failure(index);
  }
  // Only a faulty packer, or an old file changed behind its hold, gets here.
  if (produced != file.size || hasher.digest() != file.contentHash) return data_block_failure(index);
  return {};
}

void FileExtraction::show_block_progress(std::uint32_t index, const PlannedFile& file,
                                         std::uint32_t blocksDone) {
  // The share of blocks written before this one: 0 after the first, never 100.
  if (blocksDone == 0 || file.blockCount == 0) return;
  const auto percent = std::uint64_t{blocksDone - 1} * 100 / file.blockCount;
  show_progress(index, file.storedName, " (" + std::to_string(percent) + "%)");
}

ExtractionResult FileExtraction::refuse_create(const std::string& target, std::uint32_t code) {
  return refuse_target(target, code, request_.reporter, request_.settings);
}

void FileExtraction::show_progress(std::uint32_t index, const std::string& storedName,
                                   const std::string& suffix) {
  request_.reporter.set_status_lines(
      "Total files to be updated " + std::to_string(plan_.fileCount),
      "Updating file " + std::to_string(index + 1) + ": " + storedName + suffix);
}

}  // namespace mendkit
