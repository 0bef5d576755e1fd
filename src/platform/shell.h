// Where applications are installed on this system.
#pragma once

#include <string>

namespace mendkit::platform {

// The Program Files folder (without a trailing separator), or empty when the
// system cannot tell. A 64-bit Windows build names the 32-bit Program Files
// folder, where the 32-bit release program finds applications. On Linux it
// is MENDKIT_PROGRAM_FILES, or /opt.
std::string program_files_folder();

}  // namespace mendkit::platform
