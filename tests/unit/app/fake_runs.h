// Runs that report progress and then do what a test tells them: finish with
// a text, or fail with a file error as the file layer raises it.
#pragma once

#include <optional>
#include <string>

#include "app/dialog_runs.h"
#include "core/reporter.h"
#include "platform/file_error.h"

namespace mendkit::test {

class FakeRuns : public DialogRuns {
 public:
  PackResult build_patch_executable(const PackRequest& request) override {
    ++packs;
    request.reporter.set_status_lines("Total files to be added 3", "Adding file 2: \\b.dat (33%)");
    fail_if_asked();
    return {packSucceeds, packResult, 3, 3};
  }
  InstallResult install_patch(const InstallRequest& request) override {
    ++installs;
    lastInstall.emplace(request);
    request.reporter.set_status_lines("Total files to be updated 3", "Updating file 1: \\a.dat");
    fail_if_asked();
    return {installOutcome, installResult, 3, 3};
  }

  std::optional<platform::FileErrorCause> failure;
  std::string packResult = "Completed - 3 files added to patch executable";
  bool packSucceeds = true;
  std::string installResult = "Completed - 3 files updated.";
  InstallOutcome installOutcome = InstallOutcome::completed;
  std::optional<InstallRequest> lastInstall;  // what the dialog asked for last
  int packs = 0;
  int installs = 0;

 private:
  void fail_if_asked() {
    if (failure) throw platform::FileError(*failure, "/data/patch out.exe", 112);
  }
};

}  // namespace mendkit::test
