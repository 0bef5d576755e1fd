// The names files are stored under in a payload: relative paths that begin
// with a separator ("\a\b.txt"), installed below the installation folder.
#pragma once

#include <string>

namespace mendkit {

enum class NameRules {
  linux,    // the Linux installer's rules
  windows,  // also refuses device names and components ending in "." or blank
};

#ifdef _WIN32
inline constexpr NameRules kInstallerNameRules = NameRules::windows;
#else
inline constexpr NameRules kInstallerNameRules = NameRules::linux;
#endif

// A name is confined when it cannot reach outside the installation folder.
//
// True when the stored name begins with a separator and every component is
// a plain name: none is empty (so no network path), "." or "..", and no ":"
// stands anywhere (so no drive letter or stream). Either separator counts.
// Windows rules also refuse device names (CON, NUL, COM1, ...; with or
// without an extension) and components ending in "." or a blank.
bool is_confined_name(const std::string& storedName, NameRules rules = kInstallerNameRules);

// The stored name as a path of this platform: "\" becomes "/" on Linux.
std::string stored_name_as_path(const std::string& storedName);

}  // namespace mendkit
