// The program title shown with reported file errors: the executable's name
// without folder or extension.
#include "app/guarded_dispatch.h"

#include "platform/process.h"

namespace mendkit {

std::string program_title() {
  std::string name = platform::own_executable_path();
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace mendkit
