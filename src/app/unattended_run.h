// A pack or an install without a person: the start-up presses Build for
// them, with the dialog's window or, where none can be made, without one.
#pragma once

#include <string>

#include "app/mendkit_dialog.h"
#include "core/command_line.h"
#include "core/exit_codes.h"

namespace mendkit {

// Whether the command line asks for a run without a person
// ("-install_patch_data" or "-pack_patch_data").
bool runs_unattended(const OptionMap& options);

// The exit code of an unattended install that ran.
int exit_code_for(InstallOutcome outcome);

// Sequences the dialog's own initialisation and Build. With a window, the
// front-end calls start() right after initialisation; without one,
// run_without_window() does everything on a WindowlessView.
class UnattendedRun {
 public:
  explicit UnattendedRun(MendkitDialog& dialog) : dialog_(dialog) {}

  // Right after initialisation. A pack runs at once and closes the dialog
  // when it built the patch (a failed one leaves the dialog to a person);
  // an install runs once the dialog is shown and always closes it.
  void start();

  // Initialisation and the run without a window; why says what kept the
  // window away. The log file gets the run's status texts as lines and its
  // exit code. Returns the exit code.
  int run_without_window(const std::string& why);

  // Set once the run has decided how the process ends.
  bool decided() const { return decided_; }
  int exit_code() const { return exitCode_; }

 private:
  void pack();
  void install();
  int refusal() const;
  std::string exit_line() const;

  MendkitDialog& dialog_;
  bool decided_ = false;
  int exitCode_ = exit_code::kNoDialog;
};

}  // namespace mendkit
