#pragma once
#include "core/settings.h"
#include "platform/file.h"
