// The program's only window: it holds the working state, keeps the display
// in step with it, and runs the pack or the install from its Build button.
#pragma once

#include <optional>
#include <string>

#include "app/dialog_runs.h"
#include "app/dialog_view.h"
#include "app/reporting_view.h"
#include "core/dialog_state.h"
#include "resource.h"

namespace mendkit {

// Control ids of the dialog template.
inline constexpr int kIdOk = 1;      // IDOK: Build / Update, the default button
inline constexpr int kIdCancel = 2;  // IDCANCEL: Exit
inline constexpr int kIdFolderField = IDC_FOLDER_FIELD;
inline constexpr int kIdBrowse = IDC_BROWSE;
inline constexpr int kIdTitleLine = IDC_TITLE_LINE;
inline constexpr int kIdStatusLine1 = IDC_STATUS_LINE1;
inline constexpr int kIdStatusLine2 = IDC_STATUS_LINE2;

// What one press of Build ended with.
struct BuildResult {
  bool packed = false;  // packer: the patch executable was built
  InstallOutcome installed = InstallOutcome::payloadDamaged;  // installer: how the run ended
};

// Everything here is portable; the window itself is a DialogView.
class MendkitDialog {
 public:
  // Parses the command line (argv[0], the program, is skipped).
  MendkitDialog(int argc, const char* const* argv, DialogRuns& runs = standard_runs());

  // The window the dialog draws on; set before OnInitDialog. The runs see it
  // through the reporting the command line asks for ("-log", unattended).
  void attach(DialogView& view);
  DialogView& view() { return *view_; }
  ReportingView& reporting() { return *reporting_; }

  bool OnInitDialog();
  void OnOK() { build(); }
  void OnBrowse();
  void OnCancel();

  // Build: the pack or the install run, its final text in status line 1.
  BuildResult build();
  // Initialisation ran to its end (no file error cut it short).
  bool initialised() const { return initialised_; }
  // Initialisation found the application running (and warned).
  bool application_running() const { return applicationRunning_; }

  // Packer: the application patch version. Installer: the header's update
  // version, loading the header first while it is still empty.
  std::string get_update_version();
  void set_folder_field(const std::string& folder);
  void set_window_titles(const std::string& version);
  void refresh_details();
  std::string check_update_version() const;
  void set_status_lines(const std::string& line1, const std::string& line2) {
    view_->set_status_lines(line1, line2);
  }

  DialogState state;

 private:
  void load_installation_facts();
  std::string given_installation_folder();
  std::string read_installed_version();
  bool warn_if_application_running();
  PackRequest pack_request();
  InstallRequest install_request();
  InstallResult build_in_installer_mode();
  void browse_for_patch_folder();
  void browse_for_installation();

  DialogRuns& runs_;
  DialogView* view_ = nullptr;
  std::optional<ReportingView> reporting_;
  bool initialised_ = false;
  bool applicationRunning_ = false;
};

}  // namespace mendkit
