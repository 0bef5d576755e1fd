// Debug output on the Windows API: OutputDebugStringA.
#include <windows.h>

#include "platform/debug_output.h"

namespace mendkit::platform {

void output_debug_string(const std::string& record) { OutputDebugStringA(record.c_str()); }

}  // namespace mendkit::platform
