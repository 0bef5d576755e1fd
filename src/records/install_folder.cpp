// Locating the installation folder: the record, the default place, or the
// user's choice; a folder counts only if the application's program is in it.
#include "records/install_folder.h"

#include <algorithm>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "core/file_prompt.h"
#include "core/reporting.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/path_separator.h"
#include "platform/shell.h"
#include "records/install_record.h"
#include "records/registry.h"

namespace mendkit {

namespace {

// The length limit under which install_path_exists holds both the given path and its full form.
constexpr std::size_t kMaxPath = 260;

// Joins with this platform's separator; the sub path's own backslashes
// ("Larkmoor\Tarnwick 2009") become separators too.
std::string join(const std::string& folder, std::string sub) {
  // Only the sub path is rewritten; folder keeps the separators it came with, whether from Program
  // Files or from a recorded path.
  std::replace(sub.begin(), sub.end(), '\\', platform::kPathSeparator);
  return folder + platform::kPathSeparator + sub;
}

}  // namespace

std::string ProgramFilesFolder() { return platform::program_files_folder(); }

std::string DefaultInstallFolder(const ApplicationSettings& settings) {
  return join(ProgramFilesFolder(), settings.defaultFolderSubPath);
}

std::string DefaultInstallExePath(const ApplicationSettings& settings) {
  return InstalledExePath(DefaultInstallFolder(settings), settings);
}

std::string InstalledExePath(const std::string& folder, const ApplicationSettings& settings) {
  return join(folder, settings.applicationExe);
}

bool install_path_exists(const std::string& path) {
  // The full path is checked as well, because a short relative path can grow past the limit once
  // resolved; the file system is asked only after both length checks pass.
  return path.size() < kMaxPath && platform::full_path(path).size() < kMaxPath &&
         platform::entry_exists(path);
}

std::string FindInstallFolder(DialogState& state, const ApplicationSettings& settings,
                              Reporter& reporter) {
  // Set before any lookup, so even an empty result leaves the dialog naming the application
  // executable.
  state.installedExecutable = settings.applicationExe;
  CRegistry registry;
  if (!registry.Connect(platform::kHkeyLocalMachine, nullptr)) {
    report_system_error(
        reporter, "Unable to read current " + settings.applicationLongName + " installation folder.",
        static_cast<platform::ErrorCode>(registry.GetLastErrorCode()));
    // An unreachable registry ends the search here, and the default folder is not tried.
    return {};
  }
  const std::string keyPath = InstallKeyPath(settings);
  std::string recorded;
  if (registry.OpenKey(keyPath.c_str(), kInstallRecordAccess) &&
      registry.GetStringValue(kPathValueName, recorded) &&
      install_path_exists(InstalledExePath(recorded, settings))) {
    // The recorded folder wins only when the executable is really in it; otherwise the default
    // place is tried next.
    return recorded;
  }
  if (install_path_exists(DefaultInstallExePath(settings))) return DefaultInstallFolder(settings);
  return {};
}

std::string BrowseForInstallFolder(DialogState& state, const ApplicationSettings& settings,
                                   FilePrompt& prompter) {
  OpenFilePrompt prompt;
  // Filter entries are split by bars and the list ends with two, so only files with the
  // executable's exact name are offered.
  prompt.filter = settings.applicationShortName + " Executable (" + settings.applicationExe + ")|" +
                  settings.applicationExe + "||";
  prompt.title = "Please Find The " + settings.applicationShortName + " Installation Folder";
  prompt.initialFile = DefaultInstallExePath(settings);
  prompt.explorerStyle = true;
  prompt.pathMustExist = true;
  prompt.fileMustExist = true;
  prompt.enableSizing = true;
  const auto chosen = prompter.prompt_open_file(prompt);
  // Cancel gives the default folder and leaves installedExecutable as it was.
  if (!chosen) return DefaultInstallFolder(settings);
  const auto cut = chosen->find_last_of(platform::kPathSeparator);
  // A chosen name without any separator gives no folder and leaves installedExecutable unchanged.
  if (cut == std::string::npos) return {};
  state.installedExecutable = chosen->substr(cut + 1);
  // With a backslash separator, C:\Games\run.exe gives the folder C:\Games and sets
  // installedExecutable to run.exe.
  return chosen->substr(0, cut);
}

}  // namespace mendkit
