// The unattended pack and install: the same initialisation and Build as a
// person's, with the refusals and exit codes a script needs.
#include "app/unattended_run.h"

#include "app/guarded_dispatch.h"
#include "app/windowless_view.h"
#include "core/exit_codes.h"
#include "core/usage_text.h"
#include "platform/directory.h"
#include "platform/file_error.h"

namespace mendkit {

bool runs_unattended(const OptionMap& options) {
  return has_option(options, kInstallPatchDataOption) || has_option(options, kPackPatchDataOption);
}

int exit_code_for(InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::completed: return exit_code::kDone;
    case InstallOutcome::recordNotWritten: return exit_code::kRecordNotWritten;
    case InstallOutcome::versionRefused: return exit_code::kVersionRefused;
    case InstallOutcome::noFolder: return exit_code::kNoInstallation;
    case InstallOutcome::targetRefused: return exit_code::kTargetRefused;
    case InstallOutcome::notEnoughSpace: return exit_code::kNotEnoughSpace;
    case InstallOutcome::baseDiffers: return exit_code::kBaseDiffers;
    case InstallOutcome::payloadDamaged: break;
  }
  return exit_code::kPayloadDamaged;
}

void UnattendedRun::start() {
  // An install asked for wins: a packer asked to install refuses with 17.
  if (has_option(dialog_.state.options, kInstallPatchDataOption)) {
    dialog_.view().defer([this] { install(); });
  } else if (dialog_.state.packerMode && dialog_.state.autoPack) {
    pack();
  }
}

// The automatic pack: the application patch version, then Build. A file
// error that ends it, or initialisation, leaves the code at 1.
void UnattendedRun::pack() {
  decided_ = true;
  exitCode_ = exit_code::kPackFailed;
  if (!dialog_.initialised()) return;
  dialog_.state.updateVersion = dialog_.get_update_version();
  if (!dialog_.build().packed) return;
  exitCode_ = exit_code::kDone;
  dialog_.view().close_dialog();
}

// What keeps an unattended install from starting, or 0. An administrator's
// script must not replace files under a running application either.
int UnattendedRun::refusal() const {
  const DialogState& state = dialog_.state;
  if (state.packerMode) return exit_code::kNotAPatch;
  if (state.installationFolder.empty() || !platform::entry_exists(state.installationFolder)) {
    return exit_code::kNoInstallation;
  }
  if (!dialog_.check_update_version().empty()) return exit_code::kVersionRefused;
  if (dialog_.application_running()) return exit_code::kApplicationRunning;
  return exit_code::kDone;
}

// Presses Update, then ends the program with the run's exit code. A file
// error that ended initialisation or the run was already reported (as a
// record: no box waits in this mode).
void UnattendedRun::install() {
  decided_ = true;
  exitCode_ = dialog_.initialised() ? refusal() : exit_code::kFileError;
  if (exitCode_ == exit_code::kDone) {
    try {
      exitCode_ = exit_code_for(dialog_.build().installed);
    } catch (const platform::FileError& error) {
      dialog_.view().stop_box(error.message(), program_title());
      exitCode_ = exit_code::kFileError;
    }
  }
  if (dialog_.reporting().stop_box_shown()) exitCode_ = exit_code::kFileError;
  dialog_.view().close_dialog();
}

int UnattendedRun::run_without_window(const std::string& why) {
  WindowlessView window([this](const std::string& line) { dialog_.reporting().log_line(line); });
  dialog_.attach(window);
  DialogView& view = dialog_.view();
  dialog_.reporting().log_line(why + " Running without a window.");
  run_guarded(view, [&] { dialog_.OnInitDialog(); });
  run_guarded(view, [&] { start(); });
  window.run_deferred(view);
  dialog_.reporting().log_line(exit_line());
  return exitCode_;
}

// "Exit code N: " and what it means, for the log of a run without a window.
std::string UnattendedRun::exit_line() const {
  std::string meaning;
  if (has_option(dialog_.state.options, kInstallPatchDataOption)) {
    meaning = exit_code_meaning(exitCode_);
  } else {
    meaning = exitCode_ == exit_code::kDone ? "the patch was built" : "no patch was built";
  }
  return "Exit code " + std::to_string(exitCode_) + ": " + meaning;
}

}  // namespace mendkit
