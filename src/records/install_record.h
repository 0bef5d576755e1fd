// The installation record: one registry key per application below
// HKEY_LOCAL_MACHINE\SOFTWARE\Larkmoor Ltd\Installs.
#pragma once

#include <functional>
#include <string>

#include "platform/registry.h"

namespace mendkit {

class Reporter;
struct ApplicationSettings;
struct DialogState;

// The rights every open and create of the record asks for. A 64-bit build
// adds the 32-bit registry view, so that on 64-bit Windows it reads and
// writes the very record the 32-bit program keeps there.
#if defined(_WIN64)
inline constexpr platform::RegSam kInstallRecordAccess =
    platform::kKeyAllAccess | platform::kKeyWow64_32Key;
#else
inline constexpr platform::RegSam kInstallRecordAccess = platform::kKeyAllAccess;
#endif

// The key is named after the application short name and holds "Version"
// (the installed version), "Path" (the installation folder) and "Partner"
// (the digital-download partner). Each operation opens its own connection and
// closes it when it ends. A missing key or value is no error for the readers;
// a registry that cannot be reached, and a record that cannot be written, are
// shown in a message box.
//
// The record's key path: "SOFTWARE\Larkmoor Ltd\Installs\" and the short name.
std::string InstallKeyPath(const ApplicationSettings& settings);

// The product version of the executable `executable` in `folder`: what the
// installed version is taken from when the record holds none. The dialog
// passes ReadExeProductVersion (records/version_info.h) bound to its state;
// an empty reader stands for an executable that tells nothing.
using ProductVersionReader =
    std::function<std::string(const std::string& folder, const std::string& executable)>;

// The record's "Partner", or empty.
std::string ReadInstallPartner(const ApplicationSettings& settings, Reporter& reporter);

// The installed version without its letter suffix: the record's "Version"
// when it can be read (even an empty one), else the product version of
// state.installedExecutable in state.installationFolder. Empty, without
// asking the executable, when the registry cannot be reached.
std::string ReadInstalledVersion(const DialogState& state, const ApplicationSettings& settings,
                                 Reporter& reporter, const ProductVersionReader& productVersion);

// Write "Version" or "Path", creating the record when it is missing. Any
// failure, the value's own write included, is shown in a message box; the
// result says whether the value was written.
bool WriteInstallVersion(std::string version, const ApplicationSettings& settings,
                         Reporter& reporter);
bool WriteInstallFolder(std::string folder, const ApplicationSettings& settings,
                        Reporter& reporter);

// The version text cut just before the first "f"; or, when it has none,
// before the first "b"; else "a"; else "rc". Case matters: 9.0.4f gives
// 9.0.4, 9.1.0b2 gives 9.1.0, 9.0.0rc1 gives 9.0.0, 9.0.4.0 stays.
std::string cut_version_suffix(std::string version);

}  // namespace mendkit
