// The two long runs the Build button starts. Kept behind an interface so the
// dialog can be driven with runs that fail on purpose.
#pragma once

#include <string>

namespace mendkit {

class MendkitDialog;

class DialogRuns {
 public:
  virtual ~DialogRuns() = default;
  // Packer: builds a patch executable; fills the final text, true on success.
  virtual bool build_patch_executable(MendkitDialog& dialog, std::string& result) = 0;
  // Installer: installs the payload; returns the final text.
  virtual std::string install_patch(MendkitDialog& dialog) = 0;
};

// The program's own runs.
DialogRuns& standard_runs();

}  // namespace mendkit
