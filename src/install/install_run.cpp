#include "install/install_run.h"

#include <vector>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "core/reporter.h"
#include "core/reporting.h"
#include "install/file_extraction.h"
#include "install/header_loading.h"
#include "install/payload_walk.h"
#include "install/post_update.h"
#include "install/version_rules.h"
#include "package/blocks.h"
#include "package/buffered_file_source.h"
#include "platform/file.h"
#include "platform/file_system.h"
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

// The file count: the first four bytes of its block; a shorter block is a
// short read.
bool read_file_count(BufferedFileSource& source, std::uint32_t& fileCount) {
  std::vector<std::uint8_t> block;
  std::uint32_t length = 0;
  if (!read_block(source, block, length) || length < 4) return false;
  fileCount = get_le32(block.data());
  return true;
}

std::string extract_all(BufferedFileSource& source, DialogState& state, Reporter& reporter) {
  FileExtraction extraction(state, reporter);
  while (state.filesDone < state.filesTotal) {
    std::string error = extraction.extract_file(source);
    if (!error.empty()) return error;
    ++state.filesDone;
  }
  return {};
}

}  // namespace

std::string install_patch(DialogState& state, const ApplicationSettings& settings,
                          Reporter& reporter, const std::string& programPath) {
  state.runOutcome = RunOutcome::versionRefused;
  if (std::string refusal = check_update_version(state.updateVersion, state.currentVersion,
                                                 settings.minimumMajorVersion,
                                                 settings.applicationLongName);
      !refusal.empty()) {
    return refusal;
  }
  state.runOutcome = RunOutcome::payloadDamaged;
  if (state.dataOffset <= 0) return "Error obtaining the patch data offset";
  if (state.installationFolder.empty() || !platform::path_exists(state.installationFolder)) {
    state.runOutcome = RunOutcome::noFolder;
    return missing_folder_text(settings.applicationLongName);
  }
  platform::File file;
  platform::ErrorCode error = 0;
  if (!file.open(programPath, platform::kReadSharedWithReaders, error)) {
    report_system_error(reporter, "Unable to open this file to read patch data.", error);
    return "Unable to open this file to read patch data";
  }
  const auto offset = static_cast<std::uint64_t>(state.dataOffset);
  if (file.seek(static_cast<std::int64_t>(offset), platform::SeekFrom::begin) != offset) {
    return "Error finding the data in this file";
  }
  BufferedFileSource source(file);
  const std::string result = read_patch_data(source, state, settings, reporter);
  if (!result.empty() && result != "Completed") return result;
  // A patch built without a version installs, but an empty "Version" would
  // make every later patch refuse this installation: keep the old one.
  const bool versionWritten =
      state.updateVersion.empty() || WriteInstallVersion(state.updateVersion, settings, reporter);
  const bool folderWritten = WriteInstallFolder(state.installationFolder, settings, reporter);
  state.runOutcome =
      versionWritten && folderWritten ? RunOutcome::completed : RunOutcome::recordNotWritten;
  return completion_text(state.filesDone);
}

std::string read_patch_data(BufferedFileSource& source, DialogState& state,
                            const ApplicationSettings& settings, Reporter& reporter) {
  reporter.debug_log("Installing update...");
  if (!skip_patch_header(source, reporter)) {
    return "read_patch_data(): Error reading patch information details";
  }
  std::uint32_t fileCount = 0;
  if (!read_file_count(source, fileCount)) return "Error reading total file count";
  state.filesTotal = fileCount;
  state.filesDone = 0;
  reporter.debug_log("Total number files to update: " + std::to_string(state.filesTotal));

  // Every record is checked before the first file is written, so a damaged
  // payload updates nothing.
  const std::uint64_t recordsStart = source.position();
  std::string error = walk_payload(source, state.filesTotal, state.installationFolder);
  if (error.empty()) {
    source.seek_to(recordsStart);
    source.set_read_ahead(BufferedFileSource::kBufferSize);
    error = extract_all(source, state, reporter);
  }
  if (!error.empty()) {
    reporter.debug_log("        Failure: " + error);
    reporter.debug_log(
        "    Did not call Process_Post_Update_Requirements() because an error was encountered.");
    return error;
  }
  Process_Post_Update_Requirements(state, settings, reporter);
  return {};
}

}  // namespace mendkit
