/*
 * Repeats the first steps of the dialog's initialisation outside a window and describes the
 * resulting mode and settings as text. decide_mode_and_options sets the mode and applies the
 * options that describe_startup then reads.
 */
#include "app/startup.h"

#include <sstream>

#include "app/application_settings.h"
#include "app/dialog_state.h"
#include "app/window_title.h"
#include "package/data_offset_marker.h"

namespace mendkit {

void decide_mode_and_options(DialogState& state, ApplicationSettings& settings) {
  // Same order as OnInitDialog: the default folder sub-path, then the mode from the marker, then
  // the options, which therefore see the mode already decided.
  settings.recompute_default_folder_sub_path();
  state.packerMode = marker_selects_packer(settings.dataOffsetMarker);
  apply_command_line_options(state.options, state, settings);
}

std::string describe_startup(const DialogState& state, const ApplicationSettings& settings) {
  std::ostringstream out;
  // The title uses state.updateVersion as it stands; nothing in these steps fills it.
  out << "title: "
      << build_window_title(settings.applicationShortName, state.updateVersion, state.packerMode)
      << '\n'
      << "mode: " << (state.packerMode ? "packer" : "installer")
      << (state.autoPack ? " (unattended pack)" : "") << '\n'
      << "patch folder: " << state.patchFolder << '\n'
      << "patch executable: " << state.patchExecutable << '\n'
      << "patcher name: " << state.patcherName << '\n'
      << "application short name: " << settings.applicationShortName << '\n'
      << "application long name: " << settings.applicationLongName << '\n'
      << "application executable: " << settings.applicationExe << '\n'
      << "application patch version: " << settings.applicationPatchVersion << '\n'
      << "minimum major version: " << settings.minimumMajorVersion << '\n'
      << "default folder: " << settings.defaultFolderSubPath << '\n';
  return out.str();
}

}  // namespace mendkit
