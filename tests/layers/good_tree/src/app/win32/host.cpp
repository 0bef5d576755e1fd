#include <windows.h>
#include <commdlg.h>
#include "resource.h"
#include "records/note.h"
#include "app/dialog.h"
