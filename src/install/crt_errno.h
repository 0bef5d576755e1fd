// The errno value the C runtime gives a system code: what the debugger log
// shows for a folder that could not be made or a file that could not go.
#pragma once

#include "platform/system_error.h"

namespace mendkit {

// The Microsoft C runtime's table (_dosmaperr): 2 and 3 are ENOENT, 5
// EACCES, 80 and 183 EEXIST, 17 EXDEV, 112 ENOSPC, the sharing and lock
// range 19-36 EACCES, anything unknown EINVAL; 0 stays 0. The values are
// this platform's own errno numbers.
long crt_errno_for(platform::ErrorCode code);

}  // namespace mendkit
