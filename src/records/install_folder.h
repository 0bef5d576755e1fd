// Finding the folder the application is installed in: from the record's
// "Path", else at its default place under Program Files, or by Browse.
#pragma once

#include <string>

namespace mendkit {

struct ApplicationSettings;
struct DialogState;
class FilePrompt;
class Reporter;

std::string ProgramFilesFolder();
// Program Files, then "Larkmoor", then the long name.
std::string DefaultInstallFolder(const ApplicationSettings& settings);
std::string DefaultInstallExePath(const ApplicationSettings& settings);
std::string InstalledExePath(const std::string& folder, const ApplicationSettings& settings);

// True for a path shorter than 260 characters, whose full path is too, and
// at which the file system has an entry.
bool install_path_exists(const std::string& path);

// A folder counts only when the executable is in it.
//
// The installation folder, or empty; sets installedExecutable to the
// application executable. A registry that cannot be reached is shown in a
// message box and gives an empty folder.
std::string FindInstallFolder(DialogState& state, const ApplicationSettings& settings,
                              Reporter& reporter);

// Asks the user for the application's executable. The chosen file's folder,
// with installedExecutable set to its name; the default folder on Cancel.
std::string BrowseForInstallFolder(DialogState& state, const ApplicationSettings& settings,
                                   FilePrompt& prompter);

}  // namespace mendkit
