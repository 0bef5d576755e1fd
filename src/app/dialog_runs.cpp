#include "app/dialog_runs.h"

#include "app/mendkit_dialog.h"

namespace mendkit {

namespace {

class StandardRuns final : public DialogRuns {
 public:
  bool build_patch_executable(MendkitDialog&, std::string& result) override {
    result = "Packing is not available in this build";
    return false;
  }
  std::string install_patch(MendkitDialog&) override {
    return "Installing is not available in this build";
  }
};

}  // namespace

DialogRuns& standard_runs() {
  static StandardRuns runs;
  return runs;
}

}  // namespace mendkit
