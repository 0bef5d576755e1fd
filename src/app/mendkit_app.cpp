// The application's start: runs the main dialog and keeps its exit code.
#include "app/mendkit_app.h"

#include "app/mendkit_dialog.h"

namespace mendkit {

bool MendkitApp::InitInstance() {
  MendkitDialog dialog(argc_, argv_);
  DoModal(dialog);
  exitCode_ = dialog.exit_code();
  return false;
}

}  // namespace mendkit
