// The install run: version check, payload check, extraction, post-update
// processing, then the record.
#include "install/install_run.h"

#include "core/reporter.h"
#include "core/reporting.h"
#include "install/file_extraction.h"
#include "install/decoding_thread.h"
#include "install/delta_bases.h"
#include "install/header_loading.h"
#include "install/payload_check.h"
#include "install/post_update.h"
#include "install/version_rules.h"
#include "package/buffered_file_source.h"
#include "package/patch_format.h"
#include "package/payload_plan.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/held_folder.h"
#include "platform/volume_flush.h"
#include "records/install_record.h"

namespace mendkit {

namespace {

std::string missing_folder_text(const std::string& longName) {
  return longName + " install directory does not exist.\nPlease reinstall " + longName +
         " again before installing this update.";
}

std::string completion_text(std::uint32_t filesDone) {
  return "Completed - " + std::to_string(filesDone) +
         (filesDone == 1 ? " file updated." : " files updated.");
}

InstallResult stop(InstallOutcome outcome, std::string text) { return {outcome, std::move(text)}; }

// Extracts the planned files in order; stops at the first one that fails.
void extract_all(const PayloadPlan& plan, BufferedFileSource& source, platform::File& file,
                 const InstallRequest& request, const platform::HeldFolder& root,
                 bool flushEachFile, DeltaBases& bases, InstallResult& result) {
  // A compressed payload decodes on its own thread while this one writes
  // (and applies delta records, which are not in the stream).
  std::unique_ptr<DecodingThread> decoding;
  if (plan.kind == PayloadKind::stream && plan.whole_count() > 0) {
    decoding = std::make_unique<DecodingThread>(file, plan);
  }
  FileExtraction extraction(request, root, plan, source, decoding.get(), flushEachFile, &bases);
  while (result.filesDone < result.filesTotal) {
    ExtractionResult extracted = extraction.extract_file(result.filesDone);
    if (!extracted.error.empty()) {
      if (extracted.targetRefused) result.outcome = InstallOutcome::targetRefused;
      result.finalText = std::move(extracted.error);
      return;
    }
    ++result.filesDone;
  }
  // Every file on disk before anything else touches them.
  if (ExtractionResult flushed = extraction.finish(); !flushed.error.empty()) {
    result.outcome = InstallOutcome::targetRefused;
    result.finalText = std::move(flushed.error);
  }
}

}  // namespace

InstallResult install_patch(const InstallRequest& request) {
  const ApplicationSettings& settings = request.settings;
  if (std::string refusal =
          check_update_version(request.updateVersion, request.currentVersion,
                               settings.minimumMajorVersion, settings.applicationLongName);
      !refusal.empty()) {
    return stop(InstallOutcome::versionRefused, std::move(refusal));
  }
  if (request.dataOffset <= 0) {
    return stop(InstallOutcome::payloadDamaged, "Error obtaining the patch data offset");
  }
  // The installation folder is held for the whole run, reached once through
  // whatever links lead to it; nothing below it is reached through a link.
  platform::HeldFolder root;
  if (request.installationFolder.empty() ||
      root.open(request.installationFolder) != platform::error::kSuccess) {
    return stop(InstallOutcome::noFolder, missing_folder_text(settings.applicationLongName));
  }
  platform::File file;
  if (const platform::ErrorCode error =
          file.open(request.programPath, platform::kReadSharedWithReaders)) {
    report_system_error(request.reporter, "Unable to open this file to read patch data.", error,
                        settings);
    return stop(InstallOutcome::payloadDamaged, "Unable to open this file to read patch data");
  }
  const auto offset = static_cast<std::uint64_t>(request.dataOffset);
  if (file.seek(static_cast<std::int64_t>(offset), platform::SeekFrom::begin) != offset) {
    return stop(InstallOutcome::payloadDamaged, "Error finding the data in this file");
  }
  BufferedFileSource source(file);
  InstallResult result;
  // Everything the run wrote is on disk before the record says it is there:
  // with one flush of the whole volume where the system offers it, else
  // each file before it replaces its target.
  const platform::VolumeFlush volume(root);
  read_patch_data(source, file, request, root, result, !volume.available());
  if (!result.finalText.empty()) return result;
  if (volume.available()) {
    if (const platform::ErrorCode error = volume.flush()) {
      throw platform::FileError(platform::file_error_cause_for(error), root.path(), error);
    }
  }
  // A patch built without a version installs, but an empty "Version" would
  // make every later patch refuse this installation: keep the old one.
  const bool versionWritten = request.updateVersion.empty() ||
                              WriteInstallVersion(request.updateVersion, settings, request.reporter);
  const bool folderWritten =
      WriteInstallFolder(request.installationFolder, settings, request.reporter);
  result.outcome = versionWritten && folderWritten ? InstallOutcome::completed
                                                   : InstallOutcome::recordNotWritten;
  result.finalText = completion_text(result.filesDone);
  return result;
}

void read_patch_data(BufferedFileSource& source, platform::File& file,
                     const InstallRequest& request, const platform::HeldFolder& root,
                     InstallResult& result, bool flushEachFile) {
  Reporter& reporter = request.reporter;
  result.outcome = InstallOutcome::payloadDamaged;
  reporter.debug_log("Installing update...");
  // Every record is read and checked before the first file is written, so
  // a damaged payload updates nothing.
  PayloadReader reader(source);
  PayloadPlan plan;
  PatchHeader header;
  if (reader.read_header(header)) {
    show_header_failure(reporter);
    result.finalText = plan_fault_text({PlanFault::Part::header, 0, {}}, root.path());
    return;
  }
  if (const PlanFault fault = reader.read_file_count(plan)) {
    result.finalText = plan_fault_text(fault, root.path());
    return;
  }
  result.filesTotal = plan.fileCount;
  result.filesDone = 0;
  reporter.debug_log("Total number files to update: " + std::to_string(result.filesTotal));
  // Where the payload is read rather than mapped: enough for a block's
  // length, or a record's name and count, per read; the data in between is
  // skipped, never copied.
  if (plan.kind == PayloadKind::raw) source.set_read_ahead(512);
  // Then the files delta records apply to, each read and hashed (and the
  // old versions held) before the targets' way and the space are checked.
  DeltaBases bases;
  if (const PlanFault fault = reader.read_records(plan)) {
    result.finalText = plan_fault_text(fault, root.path());
  } else {
    RecordCheck check;
    if (plan.has_delta()) check = bases.check(plan, root, reporter, request.settings);
    if (check.error.empty()) check = check_targets(plan, root, reporter, request.settings, &bases);
    result.finalText = check.error;
    if (check.targetRefused) result.outcome = InstallOutcome::targetRefused;
    if (check.spaceShort) result.outcome = InstallOutcome::notEnoughSpace;
    if (check.baseDiffers) result.outcome = InstallOutcome::baseDiffers;
  }
  if (result.finalText.empty()) {
    source.set_read_ahead(BufferedFileSource::kBufferSize);
    extract_all(plan, source, file, request, root, flushEachFile, bases, result);
  }
  if (!result.finalText.empty()) {
    reporter.debug_log("        Failure: " + result.finalText);
    reporter.debug_log(
        "    Did not call Process_Post_Update_Requirements() because an error was encountered.");
    return;
  }
  Process_Post_Update_Requirements(request, root);
}

}  // namespace mendkit
