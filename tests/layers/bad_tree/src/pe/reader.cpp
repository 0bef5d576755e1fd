#include "pe/reader.h"
#include "platform/file.h"
