// The errno value the C runtime sets for a Windows error code.
#pragma once

namespace mendkit::platform {

// Maps a system code as the Microsoft C runtime (msvcrt, which this program
// uses) does in _dosmaperr, so a failed Windows call reads like a failed
// runtime call: 2 and 3 are ENOENT, 5 EACCES, 80 and 183 EEXIST, 17 EXDEV,
// 112 ENOSPC, the sharing and lock range 19-36 EACCES, and anything unknown
// EINVAL. 0 stays 0.
int crt_errno_for(unsigned long code);

}  // namespace mendkit::platform
