// The program's own runs: the packer and the install run.
#include "app/dialog_runs.h"

#include "install/install_run.h"

namespace mendkit {

namespace {

class StandardRuns final : public DialogRuns {
 public:
  PackResult build_patch_executable(const PackRequest& request) override {
    return mendkit::build_patch_executable(request);
  }
  InstallResult install_patch(const InstallRequest& request) override {
    return mendkit::install_patch(request);
  }
};

}  // namespace

DialogRuns& standard_runs() {
  static StandardRuns runs;
  return runs;
}

}  // namespace mendkit
