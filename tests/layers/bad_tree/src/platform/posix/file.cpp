#include "platform/file.h"
#  include "platform/win32/handle.h"
