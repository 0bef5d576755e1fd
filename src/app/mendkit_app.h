// The application object: builds the main dialog, runs it modally and ends
// the program when it closes.
#pragma once

#include <string>

namespace mendkit {

class MendkitDialog;

class MendkitApp {
 public:
  MendkitApp(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
  // Runs the dialog, or only shows the usage text when the command line asks
  // for it; returns false so that the application then ends.
  bool InitInstance();
  // The process's exit code, once the dialog has closed.
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_ = 0;
  int argc_;
  const char* const* argv_;
};

// Runs the dialog modally on this platform's front-end until it closes.
void DoModal(MendkitDialog& dialog);

// Shows the usage text the way this platform's front-end shows text; the
// program's file name heads it (and captions its box on Windows).
void show_usage(const std::string& programFileName);

}  // namespace mendkit
