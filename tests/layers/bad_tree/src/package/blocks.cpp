#include "package/blocks.h"
#include "install/version_rules.h"
#include "resource.h"
