#pragma once
#include "platform/posix/shell_env.h"
