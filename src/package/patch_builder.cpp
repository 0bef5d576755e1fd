// The packer as a pipeline: the request checked and the patch named, the
// program image read, the source folder walked (the counting pass), each
// file planned (whole, delta or left out) and its delta encoded, then every
// carried file's record written by the payload's writer.
#include "package/patch_builder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/image_marker.h"
#include "core/reporter.h"
#include "core/reporting.h"
#include "core/version_triple.h"
#include "package/byte_stream.h"
#include "package/delta_encoding.h"
#include "package/pack_plan.h"
#include "package/patch_format.h"
#include "package/payload_writer.h"
#include "package/program_image.h"
#include "package/source_walk.h"
#include "package/stream_payload_writer.h"
#include "package/zstd_stream.h"
#include "platform/directory.h"
#include "platform/file.h"

namespace mendkit {

namespace {

// One build: its stages and the counters they leave.
class PatchBuilder {
 public:
  explicit PatchBuilder(const PackRequest& request) : request_(request) {}

  PackResult build_patch_executable();

 private:
  std::string append_patch_payload(platform::File& output);
  std::string write_payload(PatchableSink& output);
  std::string plan_records(const std::string& baseRoot, NameRules rules);
  std::string write_file(PayloadWriter& writer, const SourceFile& file, bool last, bool endsStream);
  std::string open_failure(const std::string& path, platform::ErrorCode code);
  PatchHeader patch_header() const;
  void show_progress(const std::string& name, const std::string& suffix);
  void pause() const;
  PackResult end(std::string text, bool built = false) const {
    return {built, std::move(text), filesDone_, filesTotal_};
  }

  // A carried file, and its delta where it goes as one.
  struct Record {
    SourceFile file;
    std::optional<EncodedDelta> delta;
  };

  const PackRequest& request_;
  std::uint32_t filesDone_ = 0;
  std::uint32_t filesTotal_ = 0;
  ProgramImage image_;
  std::vector<SourceFile> files_;  // the counting pass's list
  std::vector<Record> records_;    // what the payload carries, in the walk's order
  StreamPayloadWriter* stream_ = nullptr;  // the writer, when it is a compressed payload's
};

PackResult PatchBuilder::build_patch_executable() {
  if (request_.patchFolder.empty() || request_.patchExecutable.empty()) {
    return end("No executable selected");
  }
  if (!request_.updateVersion.empty() && !parse_version_triple(request_.updateVersion)) {
    return end("Invalid version");
  }
  if (!request_.compressLevel) {
    return end("Invalid compression level: -compress_level takes a number from 0 to 22");
  }
  const bool delta = !request_.deltaFrom.empty();
  if (delta && *request_.compressLevel == 0) {
    return end("Unable to make a delta patch: -delta_from needs a -compress_level from 1 to 22");
  }
  const std::string& programPath = request_.programPath;
  platform::File source;
  if (const platform::ErrorCode error = source.open(programPath, platform::kReadExclusive)) {
    report_system_error(request_.reporter, "Unable to open this file for copying.", error,
                        request_.settings);
    return end("Unable to open this file for copying");
  }
  if (std::string refusal = check_program_file_size(source.length(), programPath);
      !refusal.empty()) {
    return end(std::move(refusal));
  }
  const std::string outputPath =
      patch_output_path(programPath, request_.patcherName, request_.updateVersion,
                        request_.settings.applicationShortName);
  if (outputPath.empty()) return end("Invalid name for patcher exe");
  // The program is read before the output is made, so that a base that
  // cannot read the payload asked for is refused with nothing written.
  const bool imageRead =
      image_.load(source, request_.programIsOwn ? request_.settings.dataOffsetMarker : "");
  if (imageRead && *request_.compressLevel > 0 && image_.holds_marker() &&
      !image_.can_read(kStreamPayloadCapability)) {
    // A program built before compressed payloads would refuse this one as
    // damaged, or read it as something it is not.
    return end("Unable to compress: the patch base cannot read zstd-compressed payloads "
               "(pack it with -compress_level 0)\nFile = " + programPath);
  }
  if (imageRead && delta && image_.holds_marker() && !image_.can_read(kDeltaPayloadCapability)) {
    // An older installer refuses a delta record as damaged: give it none.
    return end("Unable to make a delta patch: the patch base cannot apply delta records "
               "(pack it without -delta_from)\nFile = " + programPath);
  }
  platform::File output;
  if (const platform::ErrorCode error = output.open(outputPath, platform::kCreateExclusive)) {
    report_system_error(request_.reporter, "Unable to create new executable image.", error,
                        request_.settings);
    return end("Unable to create new executable image.\n" + outputPath);
  }
  output.make_executable();
  if (!imageRead) return end("Unable to read this file during copy");
  if (!image_.stamp_and_write(output)) {
    return end("Error writing the exe data offset in the new executable image");
  }
  std::string text;
  try {
    text = append_patch_payload(output);
  } catch (const std::bad_alloc&) {
    // zstd takes its memory as the stream starts: the levels from 20 on
    // take more than a 32-bit packer may have.
    text = "Unable to compress at level " + std::to_string(*request_.compressLevel) +
           ": not enough memory (use a lower -compress_level, or the 64-bit or Linux packer)";
  }
  if (!text.empty()) return end(std::move(text));
  return end(std::string("Completed - ") + std::to_string(filesDone_) +
                 (filesDone_ == 1 ? " file added to patch executable"
                                  : " files added to patch executable"),
             true);
}

std::string PatchBuilder::append_patch_payload(platform::File& output) {
  // The payload goes through one buffer; whatever the passes wrote reaches
  // the file, also when a pass failed or a file error ended it.
  BufferedFileSink buffered(output);
  std::string text;
  try {
    text = write_payload(buffered);
  } catch (...) {
    try {
      buffered.flush();
    } catch (...) {
      // The error that ended the pass is the one to report.
    }
    throw;
  }
  buffered.flush();
  return text;
}

std::string PatchBuilder::write_payload(PatchableSink& output) {
  // The walk changes the current folder, so a relative source folder is made
  // absolute once, before it starts; the stored names are cut from it.
  const std::string root = platform::full_path(request_.patchFolder);
  const std::string baseRoot =
      request_.deltaFrom.empty() ? std::string() : platform::full_path(request_.deltaFrom);
  filesTotal_ = filesDone_ = 0;
  const NameRules rules = image_.is_windows_program() ? NameRules::windows : NameRules::linux;
  SourceWalk walk = walk_source_folder(root, rules, [&](std::uint32_t number,
                                                       const std::string& name) {
    filesDone_ = number;
    show_progress(name, "");
  });
  if (!walk.failure.empty()) return walk.failure;
  files_ = std::move(walk.files);
  filesTotal_ = static_cast<std::uint32_t>(files_.size());
  if (std::string text = plan_records(baseRoot, rules); !text.empty()) return text;
  filesTotal_ = static_cast<std::uint32_t>(records_.size());

  // The header and the count are written even for a folder without files,
  // so that the patch always loads and installs (as a patch of no files).
  std::unique_ptr<PayloadWriter> writer;
  if (*request_.compressLevel > 0) {
    StreamSettings settings = stream_settings_for_level(*request_.compressLevel);
    if (!request_.deltaFrom.empty()) {
      settings.windowLog = std::min(settings.windowLog, kDeltaPayloadWindowLog);
    }
    auto streamWriter = std::make_unique<StreamPayloadWriter>(output, settings);
    stream_ = streamWriter.get();
    writer = std::move(streamWriter);
  } else {
    writer = std::make_unique<RawPayloadWriter>(output);
  }
  writer->write_header(patch_header(), filesTotal_);
  // The stream ends in its last file, whatever delta records follow it.
  std::size_t lastWhole = records_.size();
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (!records_[i].delta) lastWhole = i;
  }
  filesDone_ = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    ++filesDone_;
    const bool last = filesDone_ == filesTotal_;
    if (record.delta) {
      show_progress(record.file.storedName, "");
      writer->begin_file(record.file.storedName);
      stream_->write_delta(*record.delta, last, [this] { pause(); });
    } else if (std::string text = write_file(*writer, record.file, last, i == lastWhole);
               !text.empty()) {
      return text;
    }
  }
  return {};
}

// Without -delta_from every listed file is carried whole. With it, a file
// identical to the old version's is left out, and a changed one goes as a
// delta where that is smaller than the file compressed whole.
std::string PatchBuilder::plan_records(const std::string& baseRoot, NameRules rules) {
  records_.clear();
  if (baseRoot.empty()) {
    for (SourceFile& file : files_) records_.push_back({std::move(file), std::nullopt});
    return {};
  }
  Reporter& reporter = request_.reporter;
  SourceWalk base = walk_source_folder(baseRoot, rules,
                                       [](std::uint32_t, const std::string&) {});
  if (!base.failure.empty()) return base.failure;
  PackPlan plan = plan_pack(std::move(files_), base.files, request_.settings.applicationExe);
  if (!plan.failedPath.empty()) return open_failure(plan.failedPath, plan.failedCode);
  for (const std::string& name : plan.leftInPlace) {
    reporter.debug_log("    Not in the new version, left in place: " + name);
  }
  filesDone_ = 0;
  for (PlannedSource& planned : plan.files) {
    ++filesDone_;
    const std::string& name = planned.file.storedName;
    switch (planned.action) {
      case PackAction::unchanged:
        reporter.debug_log("    Unchanged, not carried: " + name);
        continue;
      case PackAction::whole:
        records_.push_back({std::move(planned.file), std::nullopt});
        continue;
      case PackAction::delta: break;
    }
    show_progress(name, "");
    EncodedDelta encoded =
        encode_file_delta(planned.basePath, planned.file.fullPath, *request_.compressLevel);
    switch (encoded.outcome) {
      case EncodedDelta::Outcome::unopened:
        return open_failure(encoded.failedPath, encoded.failedCode);
      case EncodedDelta::Outcome::whole:
        reporter.debug_log("    Changed, carried whole (no smaller as a delta): " + name);
        records_.push_back({std::move(planned.file), std::nullopt});
        break;
      case EncodedDelta::Outcome::delta:
        reporter.debug_log("    Changed, carried as a delta of " +
                           std::to_string(encoded.stored.size()) + " bytes: " + name);
        records_.push_back({std::move(planned.file), std::move(encoded)});
        break;
    }
  }
  return {};
}

std::string PatchBuilder::open_failure(const std::string& path, platform::ErrorCode code) {
  const std::string text = "Error opening data file\nFile = " + path;
  report_system_error(request_.reporter, text, code, request_.settings);
  return text;
}

std::string PatchBuilder::write_file(PayloadWriter& writer, const SourceFile& file, bool last,
                                     bool endsStream) {
  show_progress(file.storedName, "");
  writer.begin_file(file.storedName);
  platform::File input;
  if (const platform::ErrorCode error = input.open(file.fullPath, platform::kReadExclusive)) {
    return open_failure(file.fullPath, error);
  }
  // Refused again should the file have grown since it was listed.
  const std::uint64_t length = input.length();
  if (std::string refusal = file_size_refusal(length, file.fullPath); !refusal.empty()) {
    return refusal;
  }
  const PayloadWriter::ReadContent read = [&input](std::uint8_t* buffer, std::size_t count) {
    return input.read(buffer, count);
  };
  const PayloadWriter::BlockWritten written = [&](std::optional<std::uint64_t> percent) {
    if (percent) show_progress(file.storedName, " (" + std::to_string(*percent) + "%)");
    pause();
  };
  const std::uint64_t total = stream_ ? stream_->write_whole(length, last, endsStream, read, written)
                                      : writer.write_content(length, last, read, written);
  if (total != length) {
    return "Error reading/writing file blocks to patch executable\nFile = " + file.fullPath;
  }
  return {};
}

PatchHeader PatchBuilder::patch_header() const {
  const ApplicationSettings& settings = request_.settings;
  return {request_.updateVersion,       settings.applicationPatchVersion,
          settings.applicationLongName, settings.applicationShortName,
          settings.applicationExe,      settings.minimumMajorVersion};
}

void PatchBuilder::pause() const {
  // The pause leaves the disk to other programs while a pack runs.
  if (request_.blockPauseMilliseconds > 0) {
    platform::sleep_milliseconds(request_.blockPauseMilliseconds);
  }
}

void PatchBuilder::show_progress(const std::string& name, const std::string& suffix) {
  request_.reporter.set_status_lines("Total files to be added " + std::to_string(filesTotal_),
                                     "Adding file " + std::to_string(filesDone_) + ": " + name +
                                         suffix);
}

}  // namespace

PackResult build_patch_executable(const PackRequest& request) {
  return PatchBuilder(request).build_patch_executable();
}

}  // namespace mendkit
