// The main window's title: short name, version and the program's mode.
#pragma once

#include <string>

namespace mendkit {

// "%s %s Patch Packer" or "%s %s Patch Installer" with the short name and the
// version; a version of "?" (unreadable header) shows as empty.
std::string build_window_title(const std::string& shortName, const std::string& version,
                               bool packerMode);

}  // namespace mendkit
