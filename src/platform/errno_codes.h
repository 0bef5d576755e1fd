// Translation of POSIX errno values into Windows error codes (Linux stand-ins).
#pragma once

#include "platform/system_error.h"

namespace mendkit::platform {

ErrorCode error_from_errno(int errnoValue);

}  // namespace mendkit::platform
