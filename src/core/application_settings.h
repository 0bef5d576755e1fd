// The process-wide application settings: the texts that name the application
// being patched.
#pragma once

#include <string>

namespace mendkit {

// Constants that never change at run time.
inline constexpr const char* kFallbackVersion = "9.0.0";
inline constexpr const char* kInstallKeyPath = "SOFTWARE\\Larkmoor Ltd\\Installs";
inline constexpr const char* kVersionValueName = "Version";
inline constexpr const char* kPathValueName = "Path";
inline constexpr const char* kPartnerValueName = "Partner";
inline constexpr const char* kDefaultFolderPrefix = "Larkmoor\\";

// The texts hold their defaults until the command line (packer) or the patch
// header (installer) changes them.
struct ApplicationSettings {
  std::string applicationShortName = "TK2009";
  std::string applicationLongName = "Tarnwick 2009";
  std::string applicationExe = "tk.exe";
  std::string applicationPatchVersion = "9.0.0";
  std::string minimumMajorVersion = "9";
  // The default installation folder below Program Files.
  std::string defaultFolderSubPath = std::string(kDefaultFolderPrefix) + "Tarnwick 2009";
  // The data-offset marker text, copied from the program image at start.
  std::string dataOffsetMarker;

  // "Larkmoor\" followed by the long name as it now stands.
  void recompute_default_folder_sub_path() {
    defaultFolderSubPath = kDefaultFolderPrefix + applicationLongName;
  }
};

// The one instance of the process. The marker text is copied from the
// program image on first use.
ApplicationSettings& app_settings();

}  // namespace mendkit
