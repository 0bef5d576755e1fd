// The two long runs the Build button starts, behind an interface so the
// dialog can be driven with runs that fail on purpose.
#pragma once

#include "install/install_request.h"
#include "package/patch_builder.h"

namespace mendkit {

class DialogRuns {
 public:
  virtual ~DialogRuns() = default;
  virtual PackResult build_patch_executable(const PackRequest& request) = 0;
  virtual InstallResult install_patch(const InstallRequest& request) = 0;
};

// The program's own runs.
DialogRuns& standard_runs();

}  // namespace mendkit
