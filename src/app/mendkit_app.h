// The application object: builds the main dialog, runs it modally and ends
// the program when it closes.
#pragma once

#include <functional>
#include <string>

#include "app/dialog_runs.h"

namespace mendkit {

class MendkitDialog;

class MendkitApp {
 public:
  MendkitApp(int argc, const char* const* argv, DialogRuns& runs = standard_runs())
      : argc_(argc), argv_(argv), runs_(runs) {}
  // Runs the dialog, or only shows the usage text when the command line asks
  // for it; an unattended pack or install runs without the dialog where none
  // can be shown. Returns false so that the application then ends.
  bool InitInstance();
  // The process's exit code, once the dialog has closed.
  int ExitCode() const { return exitCode_; }

 private:
  int run_attended(MendkitDialog& dialog, std::string why);
  int run_unattended(MendkitDialog& dialog, std::string why);

  int exitCode_ = 0;
  int argc_;
  const char* const* argv_;
  DialogRuns& runs_;
};

// How a modal dialog ended.
struct DialogEnd {
  enum class How {
    closed,      // by Exit, Escape or WM_CLOSE: the dialog's own end
    notCreated,  // the system could not make it; nothing of it ran
    failed,      // it ended some other way after its initialisation
  };
  How how = How::closed;
  std::string why;  // unless closed: what the system said
};

// The front-end's own functions, one set per platform.

// Why no dialog can be shown here (no display, an invisible window
// station), or empty when one can. The console front-end always can.
std::string dialog_unavailable();

// Runs the dialog modally on this platform's front-end until it closes;
// started, when given, runs right after the dialog's initialisation.
DialogEnd DoModal(MendkitDialog& dialog, const std::function<void()>& started = {});

// Shows the usage text the way this platform's front-end shows text; the
// program's file name heads it (and captions its box on Windows).
void show_usage(const std::string& programFileName);

}  // namespace mendkit
