#include <shadow.h>
#include "platform/file.h"
#include "pe.h"
#include "pe/reader.h"
