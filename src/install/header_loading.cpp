// Loading the patch header at start, and skipping it in the install run.
#include "install/header_loading.h"

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "core/reporter.h"
#include "core/reporting.h"
#include "package/byte_stream.h"
#include "package/data_offset_marker.h"
#include "package/patch_format.h"
#include "platform/file.h"
#include "platform/process.h"

namespace mendkit {

namespace {

constexpr const char* kUpdateVersionFailure = "Failed to retrieve update version";
constexpr const char* kMinimumMajorFailure = "Failed to retrieve minimum major version";

// Unread fields keep these starting values, so store_values writes them back unchanged and only
// the fields actually read change.
PatchHeader current_values(const DialogState& state, const ApplicationSettings& settings) {
  return {state.updateVersion,          settings.applicationPatchVersion,
          settings.applicationLongName, settings.applicationShortName,
          settings.applicationExe,      settings.minimumMajorVersion};
}

void store_values(const PatchHeader& header, DialogState& state, ApplicationSettings& settings) {
  state.updateVersion = header.updateVersion;
  settings.applicationPatchVersion = header.applicationPatchVersion;
  settings.applicationLongName = header.applicationLongName;
  settings.applicationShortName = header.applicationShortName;
  settings.applicationExe = header.applicationExe;
  settings.minimumMajorVersion = header.minimumMajorVersion;
}

// Field `failed` (0-based) could not be read: it takes its failure value and
// the status lines say which part of the header is missing.
void mark_failed_field(PatchHeader& header, int failed, Reporter& reporter) {
  // Fields 0 to 3 become "?" and fields 4 and 5 become empty. Any field before the minimum major
  // version (index 5) reports the update-version text; for example, failed = 2 sets the long name
  // to "?" and shows that text.
  header.fields()[failed]->assign(failed < 4 ? 1 : 0, '?');  // "?", or empty
  reporter.set_status_lines(failed < 5 ? kUpdateVersionFailure : kMinimumMajorFailure, "");
}

}  // namespace

void read_patch_header(DialogState& state, ApplicationSettings& settings, Reporter& reporter) {
  load_patch_header(platform::own_executable_path(), state, settings, reporter);
}

void load_patch_header(const std::string& programPath, DialogState& state,
                       ApplicationSettings& settings, Reporter& reporter) {
  const std::uint32_t offset = patch_data_offset(settings.dataOffsetMarker, state.dataOffset);
  PatchHeader header = current_values(state, settings);
  // Without an offset, the image is never read: the run behaves as if field 0 were missing, so
  // updateVersion becomes "?".
  if (state.dataOffset <= 0) {
    mark_failed_field(header, 0, reporter);
    store_values(header, state, settings);
    return;
  }
  platform::File file;
  // A file that cannot be opened, or a seek that lands elsewhere, stores nothing and sets no
  // failure value. Only the open failure is reported.
  if (const platform::ErrorCode error = file.open(programPath, platform::kReadSharedWithReaders)) {
    report_system_error(reporter, "Unable to open executable.", error);
  } else if (file.seek(offset, platform::SeekFrom::begin) == offset) {
    FileSource source(file);
    const int fieldsRead = read_patch_header_fields(source, header);
    // A short read stores the fields read so far, then returns before the default sub-path is
    // recomputed.
    if (fieldsRead < PatchHeader::kFieldCount) {
      mark_failed_field(header, fieldsRead, reporter);
      store_values(header, state, settings);
      return;
    }
    store_values(header, state, settings);
  }
  // Reached only after a full read or when the file could not be opened or positioned. The early
  // returns above skip this call.
  settings.recompute_default_folder_sub_path();
}

void show_header_failure(Reporter& reporter) {
  reporter.set_status_lines(kUpdateVersionFailure, "");
}

}  // namespace mendkit
