// Facts about the running program.
#pragma once

#include <cstddef>
#include <string>

namespace mendkit::platform {

// The full path of the running program's own executable file.
std::string own_executable_path();

// Lets the program hold this many more files open at once than it holds
// now, as far as the system allows it (Linux: the soft limit on open
// descriptors raised toward the hard one; Windows has no such limit).
void allow_open_files(std::size_t count);

}  // namespace mendkit::platform
