#include "window_title.h"
