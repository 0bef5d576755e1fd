// The application's start: shows the usage text when asked for it, else runs
// the main dialog, or an unattended run with it or without it, and keeps the
// exit code.
#include "app/mendkit_app.h"

#include "app/mendkit_dialog.h"
#include "app/unattended_run.h"
#include "app/windowless_view.h"
#include "core/command_line.h"
#include "core/exit_codes.h"
#include "core/reporting.h"
#include "platform/path_functions.h"
#include "platform/process.h"

namespace mendkit {

namespace {

// Says why the dialog could not run as the box it would have been: one
// debugger record "<caption>: <text>", a line in the log file and on
// standard error. The exit code is then 20.
int report_no_dialog(MendkitDialog& dialog, const std::string& text) {
  WindowlessView window([](const std::string&) {});
  dialog.attach(window);
  dialog.view().message_box(text, message_caption());
  return exit_code::kNoDialog;
}

}  // namespace

bool MendkitApp::InitInstance() {
  // Before anything else: a request for help opens no dialog, takes no
  // mutex and reads no record.
  if (help_requested(argc_, argv_)) {
    const std::string path = platform::own_executable_path();
    show_usage(path.substr(platform::file_name_start(path)));
    exitCode_ = exit_code::kDone;
    return false;
  }
  MendkitDialog dialog(argc_, argv_, runs_);
  std::string why = dialog_unavailable();
  exitCode_ = runs_unattended(dialog.state.options) ? run_unattended(dialog, std::move(why))
                                                    : run_attended(dialog, std::move(why));
  return false;
}

// A person's start needs the dialog. Where it cannot be shown, or fails to
// run, the program says why in one debugger record (and the log file) and
// ends with 20, never 0.
int MendkitApp::run_attended(MendkitDialog& dialog, std::string why) {
  if (why.empty()) {
    const DialogEnd end = DoModal(dialog);
    if (end.how == DialogEnd::How::closed) return exit_code::kDone;
    why = end.why;
  }
  return report_no_dialog(
      dialog, why + "\n\nOnly -install_patch_data and -pack_patch_data run without a window.");
}

// With a window where one can be shown; without one where it cannot, or
// where the system could not make it.
int MendkitApp::run_unattended(MendkitDialog& dialog, std::string why) {
  UnattendedRun run(dialog);
  if (why.empty()) {
    const DialogEnd end = DoModal(dialog, [&] { run.start(); });
    if (run.decided()) return run.exit_code();
    if (end.how == DialogEnd::How::closed) {
      return report_no_dialog(dialog, "The dialog was closed before the run began.");
    }
    if (end.how == DialogEnd::How::failed) return report_no_dialog(dialog, end.why);
    why = end.why;
  }
  return run.run_without_window(why);
}

}  // namespace mendkit
