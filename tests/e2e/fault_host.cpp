// Test program: the real dialog host and template with runs that fail with a
// file error of the cause given on the command line, so the end-to-end tests
// can see how the Windows host reports it.
//   fault_host CAUSE          Build raises the error
//   fault_host CAUSE init     the unattended pack during initialisation does
#include <cstdlib>
#include <string>

#include "app/dialog_runs.h"
#include "app/mendkit_app.h"
#include "core/reporter.h"
#include "platform/file_error.h"

namespace {

class FailingRuns final : public mendkit::DialogRuns {
 public:
  explicit FailingRuns(int cause) : cause_(static_cast<mendkit::platform::FileErrorCause>(cause)) {}

  mendkit::PackResult build_patch_executable(const mendkit::PackRequest& request) override {
    request.reporter.set_status_lines("Total files to be added 3", "Adding file 2: \\b.dat (33%)");
    throw mendkit::platform::FileError(cause_, "C:\\Out\\patch out.exe", 112);
  }
  mendkit::InstallResult install_patch(const mendkit::InstallRequest&) override { return {}; }

 private:
  mendkit::platform::FileErrorCause cause_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FailingRuns runs(std::atoi(argv[1]));
  const bool atStart = argc > 2 && std::string(argv[2]) == "init";
  const char* packer[] = {argv[0]};
  const char* unattended[] = {argv[0], "-pack_patch_data"};
  mendkit::MendkitApp app(atStart ? 2 : 1, atStart ? unattended : packer, runs);
  app.InitInstance();
  return app.ExitCode();
}
