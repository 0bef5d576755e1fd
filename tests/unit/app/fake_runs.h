// Runs that report progress and then do what a test tells them: finish with
// a text, or fail with a file error as the file layer raises it.
#pragma once

#include <optional>
#include <string>

#include "app/dialog_runs.h"
#include "app/mendkit_dialog.h"
#include "platform/file_error.h"

namespace mendkit::test {

class FakeRuns : public DialogRuns {
 public:
  bool build_patch_executable(MendkitDialog& dialog, std::string& result) override {
    ++packs;
    dialog.set_status_lines("Total files to be added 3", "Adding file 2: \\b.dat (33%)");
    fail_if_asked();
    result = packResult;
    return packSucceeds;
  }
  std::string install_patch(MendkitDialog& dialog) override {
    ++installs;
    dialog.set_status_lines("Total files to be updated 3", "Updating file 1: \\a.dat");
    fail_if_asked();
    dialog.state.runOutcome = installOutcome;
    return installResult;
  }

  std::optional<platform::FileErrorCause> failure;
  std::string packResult = "Completed - 3 files added to patch executable";
  bool packSucceeds = true;
  std::string installResult = "Completed - 3 files updated.";
  RunOutcome installOutcome = RunOutcome::completed;
  int packs = 0;
  int installs = 0;

 private:
  void fail_if_asked() {
    if (failure) throw platform::FileError(*failure, "/data/patch out.exe", 112);
  }
};

}  // namespace mendkit::test
