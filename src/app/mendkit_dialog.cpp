// The main dialog: initialisation order, the buttons and the details shown.
#include "app/mendkit_dialog.h"

#include "app/running_application.h"
#include "app/window_title.h"
#include "core/application_settings.h"
#include "core/reporting.h"
#include "install/header_loading.h"
#include "install/version_rules.h"
#include "package/data_offset_marker.h"
#include "platform/file.h"
#include "platform/path_separator.h"
#include "platform/process.h"
#include "records/install_folder.h"
#include "records/install_record.h"
#include "records/version_info.h"

namespace mendkit {

namespace {

// The packer's Browse prompt for the patch executable: .exe files are listed first, with all files
// as the fallback filter.
OpenFilePrompt patch_executable_prompt() {
  OpenFilePrompt prompt;
  prompt.defaultExtension = "*.EXE";
  prompt.filter = "Exe Files (*.exe)|*.exe|All Files (*.*)|*.*||";
  prompt.explorerStyle = true;
  prompt.showHelp = true;
  return prompt;
}

// The folder made absolute and without a trailing separator.
std::string absolute_folder(const std::string& folder) {
  std::string path = platform::full_path(folder);
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

}  // namespace

// Only parses; the view comes from attach and the settings-dependent work from OnInitDialog.
MendkitDialog::MendkitDialog(int argc, const char* const* argv, DialogRuns& runs) : runs_(runs) {
  parse_command_line(state.options, argc, argv);
}

void MendkitDialog::attach(DialogView& view) {
  // The log path is the option's first value, or empty (no log file) without -log.
  const std::string log =
      has_option(state.options, kLogOption) ? get_option_value(state.options, kLogOption, 0) : "";
  // Destroying the previous wrapper first closes its log file before the new one opens, so attach
  // can be called again, as report_no_dialog and run_without_window do.
  reporting_.reset();  // a log file is open once at a time
  reporting_.emplace(view, has_option(state.options, kInstallPatchDataOption), log);
  // From here every draw, record and box passes through the reporting wrapper rather than the bare
  // window.
  view_ = &*reporting_;
}

// initialised_ is set only on the last step, so a FileError thrown by any earlier step leaves
// initialised() false; UnattendedRun checks it before packing or installing.
bool MendkitDialog::OnInitDialog() {
  ApplicationSettings& settings = app_settings();
  settings.recompute_default_folder_sub_path();
  state.packerMode = marker_selects_packer(settings.dataOffsetMarker);
  apply_command_line_options(state.options, state, settings);
  if (!state.packerMode) view_->set_control_text(kIdOk, "Update");
  set_status_lines("", "");
  view_->apply_title_font();
  // Header, folder, partner and installed version are loaded before the details are logged, so the
  // log shows the facts found.
  if (!state.packerMode) {
    load_installation_facts();
    log_patch_details(*view_, state, settings);
    warn_if_application_running();
  }
  set_window_titles(get_update_version());
  view_->set_window_icons();
  refresh_details();
  initialised_ = true;
  return true;
}

void MendkitDialog::load_installation_facts() {
  ApplicationSettings& settings = app_settings();
  read_patch_header(state, settings, *view_);
  // With -install_folder the folder search is skipped; a folder without the executable yields
  // empty, which refresh_details reports as not located.
  state.installationFolder = has_option(state.options, kInstallFolderOption)
                                 ? given_installation_folder()
                                 : FindInstallFolder(state, settings, *view_);
  state.digitalPartner = ReadInstallPartner(settings, *view_);
  // Falls back to the settings' executable name when the header and folder steps left it empty.
  if (state.installedExecutable.empty()) state.installedExecutable = settings.applicationExe;
  state.currentVersion = read_installed_version();
}

// "-install_folder FOLDER" stands for a Browse to the application
// executable in FOLDER: found only when it holds that executable.
std::string MendkitDialog::given_installation_folder() {
  const ApplicationSettings& settings = app_settings();
  const std::string folder =
      absolute_folder(get_option_value(state.options, kInstallFolderOption, 0));
  // On failure state.installedExecutable is left as it was.
  if (!install_path_exists(InstalledExePath(folder, settings))) return {};
  state.installedExecutable = settings.applicationExe;
  return folder;
}

std::string MendkitDialog::read_installed_version() {
  return ReadInstalledVersion(state, app_settings(), *view_,
                              [this](const std::string& folder, const std::string& executable) {
                                return ReadExeProductVersion(state, folder, executable);
                              });
}

bool MendkitDialog::warn_if_application_running() {
  const ApplicationSettings& settings = app_settings();
  // Stored for application_running(), which the unattended install's refusal reads.
  applicationRunning_ = is_application_running(settings.applicationLongName);
  if (!applicationRunning_) return false;
  view_->message_box(settings.applicationLongName +
                         " is currently running. Please exit the game before installing this "
                         "update.",
                     message_caption());
  return true;
}

// "-patch_base FILE" packs onto another program, such as the Windows release
// program on a Linux build machine.
PackRequest MendkitDialog::pack_request() {
  // Without -patch_base the base is this program's own file, and the flag after it is true only in
  // that case.
  const bool based = has_option(state.options, kPatchBaseOption);
  return {*view_,
          state.patchFolder,
          state.patchExecutable,
          state.patcherName,
          state.updateVersion,
          app_settings(),
          based ? get_option_value(state.options, kPatchBaseOption, 0)
                : platform::own_executable_path(),
          !based,
          state.blockPauseMilliseconds,
          state.compressLevel,
          state.deltaFrom};
}

InstallRequest MendkitDialog::install_request() {
  return {*view_,
          app_settings(),
          platform::own_executable_path(),
          state.dataOffset,
          state.updateVersion,
          state.currentVersion,
          state.installationFolder,
          state.digitalPartner};
}

BuildResult MendkitDialog::build() {
  // Only the current mode's field is filled; the other keeps its default (packed false, installed
  // payloadDamaged).
  BuildResult built;
  std::string result;
  if (state.packerMode) {
    const PackResult pack = runs_.build_patch_executable(pack_request());
    state.filesDone = pack.filesDone;
    state.filesTotal = pack.filesTotal;
    built.packed = pack.built;
    result = pack.finalText;
  } else {
    const InstallResult install = build_in_installer_mode();
    built.installed = install.outcome;
    result = install.finalText;
  }
  set_status_lines(result, "");
  return built;
}

InstallResult MendkitDialog::build_in_installer_mode() {
  // The button is disabled and the window redrawn at once, so the disabled state shows before the
  // run blocks.
  view_->enable_control(kIdOk, false);
  view_->redraw_now();
  view_->debug_log("\nStarting patch update...\n\n");
  const InstallResult result = runs_.install_patch(install_request());
  view_->debug_log("\nFinished patch update.\n\n");
  state.filesDone = result.filesDone;
  state.filesTotal = result.filesTotal;
  return result;
}

void MendkitDialog::OnBrowse() {
  if (state.packerMode) {
    browse_for_patch_folder();
  } else {
    browse_for_installation();
  }
}

void MendkitDialog::browse_for_patch_folder() {
  const auto chosen = view_->prompt_open_file(patch_executable_prompt());
  if (!chosen) return;
  const std::string& path = *chosen;
  // Splits at the last separator: "/out/patch.exe" gives folder "/out" and executable "patch.exe";
  // "patch.exe" gives an empty folder and the whole name.
  const auto cut = path.find_last_of(platform::kPathSeparator);
  if (cut == std::string::npos) {
    state.patchFolder.clear();
  } else {
    state.patchFolder = cut == 0 ? path : path.substr(0, cut);
  }
  state.patchExecutable = cut == std::string::npos ? path : path.substr(cut + 1);
  state.updateVersion = get_update_version();
  refresh_details();
}

void MendkitDialog::browse_for_installation() {
  const std::string folder = BrowseForInstallFolder(state, app_settings(), *view_);
  // An empty result leaves version, folder and details untouched.
  if (folder.empty()) return;
  state.updateVersion = get_update_version();
  state.installationFolder = folder;
  state.currentVersion = read_installed_version();
  refresh_details();
}

void MendkitDialog::OnCancel() { view_->end_dialog(); }

std::string MendkitDialog::get_update_version() {
  // In packer mode the version always comes from the settings, never from a header.
  if (state.packerMode) return app_settings().applicationPatchVersion;
  // The header is read only while the update version is still empty, so repeated calls do not
  // reload it.
  if (state.updateVersion.empty()) read_patch_header(state, app_settings(), *view_);
  return state.updateVersion;
}

void MendkitDialog::set_folder_field(const std::string& folder) {
  // The folder text is shown with one leading blank.
  view_->set_control_text(kIdFolderField, " " + folder);
}

void MendkitDialog::set_window_titles(const std::string& version) {
  const std::string title =
      build_window_title(app_settings().applicationShortName, version, state.packerMode);
  view_->set_control_text(kIdTitleLine, title);
  view_->set_window_text(title);
}

std::string MendkitDialog::check_update_version() const {
  const ApplicationSettings& settings = app_settings();
  return mendkit::check_update_version(state.updateVersion, state.currentVersion,
                                       settings.minimumMajorVersion, settings.applicationLongName);
}

void MendkitDialog::refresh_details() {
  // Packer mode refreshes only the title and the folder field; the status lines are left as they
  // are.
  if (state.packerMode) {
    set_window_titles(state.updateVersion);
    set_folder_field(state.patchFolder);
    return;
  }
  const ApplicationSettings& settings = app_settings();
  const std::string lineA =
      "Update version: " + (state.updateVersion.empty() ? std::string("-") : state.updateVersion);
  std::string lineB = settings.applicationLongName + " version: " + state.currentVersion;
  set_folder_field(state.installationFolder);
  if (state.installationFolder.empty()) {
    view_->enable_control(kIdOk, false);
    lineB = "ERROR: Could not locate " + settings.applicationLongName +
            " installation folder, please browse and open " + settings.applicationExe;
    set_status_lines(lineA, lineB);
    return;
  }
  const std::string refusal = check_update_version();
  view_->enable_control(kIdOk, refusal.empty());
  set_status_lines(lineA, refusal.empty() ? lineB : refusal);
}

}  // namespace mendkit
