// Whether the application being patched is running, told by a named mutex
// it holds under its long name.
#pragma once

#include <string>

namespace mendkit {

// "Global\" followed by the long name with every blank made "_".
std::string application_mutex_name(const std::string& longName);

// True when another holder of the application's mutex exists. The name is
// then held by this process too, until it ends.
bool is_application_running(const std::string& longName);

}  // namespace mendkit
