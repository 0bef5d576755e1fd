#include "app/dialog_runs.h"

#include "core/application_settings.h"
#include "app/mendkit_dialog.h"
#include "package/patch_builder.h"
#include "platform/process.h"

namespace mendkit {

namespace {

class StandardRuns final : public DialogRuns {
 public:
  bool build_patch_executable(MendkitDialog& dialog, std::string& result) override {
    PatchBuilder builder(dialog.state, dialog.view(), app_settings(),
                         platform::own_executable_path());
    return builder.build_patch_executable(result);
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
