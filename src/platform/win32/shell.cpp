// The Program Files folder on the Windows API (the x86 one on 64-bit builds).
#include <windows.h>
#include <shlobj.h>

#include "platform/shell.h"

namespace mendkit::platform {

std::string program_files_folder() {
#if defined(_WIN64)
  constexpr int kFolder = CSIDL_PROGRAM_FILESX86;
#else
  constexpr int kFolder = CSIDL_PROGRAM_FILES;
#endif
  char buffer[MAX_PATH + 1] = {};
  SHGetFolderPathA(nullptr, kFolder, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

}  // namespace mendkit::platform
