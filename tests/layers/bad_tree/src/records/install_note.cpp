#include "install_note.h"
#include "core/settings.h"
#include "app/dialog_view.h"
#include <string>
