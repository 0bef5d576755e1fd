// The debugger output channel: each record is handed over as one unit,
// exactly as given, with nothing added. Without a listener it is lost.
#pragma once

#include <string>

namespace mendkit::platform {

// Windows: OutputDebugStringA. Linux: one datagram to the Unix datagram
// socket named by MENDKIT_DEBUG_SOCKET, or nothing when it is unset.
void output_debug_string(const std::string& record);

}  // namespace mendkit::platform
