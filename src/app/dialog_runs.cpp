#include "app/dialog_runs.h"

#include "core/application_settings.h"
#include "core/command_line.h"
#include "app/mendkit_dialog.h"
#include "install/install_run.h"
#include "package/patch_builder.h"
#include "platform/process.h"

namespace mendkit {

namespace {

class StandardRuns final : public DialogRuns {
 public:
  bool build_patch_executable(MendkitDialog& dialog, std::string& result) override {
    // "-patch_base FILE" packs onto another program, such as the Windows
    // release program on a Linux build machine.
    const OptionMap& options = dialog.state.options;
    const bool based = has_option(options, kPatchBaseOption);
    PatchBuilder builder(dialog.state, dialog.view(), app_settings(),
                         based ? get_option_value(options, kPatchBaseOption, 0)
                               : platform::own_executable_path(),
                         !based);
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
