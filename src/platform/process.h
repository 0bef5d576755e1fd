// Facts about the running program.
#pragma once

#include <string>

namespace mendkit::platform {

// The full path of the running program's own executable file.
std::string own_executable_path();

}  // namespace mendkit::platform
