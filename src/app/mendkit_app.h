// The application object: builds the main dialog, runs it modally and ends
// the program when it closes.
#pragma once

namespace mendkit {

class MendkitDialog;

class MendkitApp {
 public:
  MendkitApp(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
  // Runs the dialog; returns false so that the application then ends.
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

}  // namespace mendkit
