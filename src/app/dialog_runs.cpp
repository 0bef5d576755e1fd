#include "app/dialog_runs.h"

#include "core/application_settings.h"
#include "app/mendkit_dialog.h"
#include "install/install_run.h"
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
  std::string install_patch(MendkitDialog& dialog) override {
    return mendkit::install_patch(dialog.state, app_settings(), dialog.view(),
                                  platform::own_executable_path());
  }
};

}  // namespace

DialogRuns& standard_runs() {
  static StandardRuns runs;
  return runs;
}

}  // namespace mendkit
