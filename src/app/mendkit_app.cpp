// The application's start: shows the usage text when asked for it, else runs
// the main dialog and keeps its exit code.
#include "app/mendkit_app.h"

#include "app/mendkit_dialog.h"
#include "core/command_line.h"
#include "platform/path_functions.h"
#include "platform/process.h"

namespace mendkit {

bool MendkitApp::InitInstance() {
  // Before anything else: a request for help opens no dialog, takes no
  // mutex and reads no record.
  if (help_requested(argc_, argv_)) {
    const std::string path = platform::own_executable_path();
    show_usage(path.substr(platform::file_name_start(path)));
    exitCode_ = exit_code::kDone;
    return false;
  }
  MendkitDialog dialog(argc_, argv_);
  DoModal(dialog);
  exitCode_ = dialog.exit_code();
  return false;
}

}  // namespace mendkit
