#include <windows.h>
#include "platform/file.h"
