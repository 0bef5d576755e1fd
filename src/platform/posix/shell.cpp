// The Program Files folder on Linux: $MENDKIT_PROGRAM_FILES, else /opt.
#include <cstdlib>

#include "platform/shell.h"

namespace mendkit::platform {

std::string program_files_folder() {
  const char* folder = std::getenv("MENDKIT_PROGRAM_FILES");
  return folder != nullptr && *folder != '\0' ? folder : "/opt";
}

}  // namespace mendkit::platform
