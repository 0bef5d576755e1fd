// The program's only window: it holds the working state, keeps the display
// in step with it, and runs the pack or the install from its Build button.
#pragma once

#include <optional>
#include <string>

#include "app/dialog_runs.h"
#include "app/dialog_view.h"
#include "app/reporting_view.h"
#include "core/dialog_state.h"
#include "core/exit_codes.h"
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

// The exit code of an unattended install that ran.
int exit_code_for(InstallOutcome outcome);

// Everything here is portable; the window itself is a DialogView.
class MendkitDialog {
 public:
  // Parses the command line (argv[0], the program, is skipped).
  MendkitDialog(int argc, const char* const* argv, DialogRuns& runs = standard_runs());

  // The window the dialog draws on; set before OnInitDialog. The runs see it
  // through the reporting the command line asks for ("-log", unattended).
  void attach(DialogView& view);
  DialogView& view() { return *view_; }

  // The process's exit code once the dialog has closed: 0, or what ended an
  // unattended pack (1) or install (10 to 19).
  int exit_code() const { return exitCode_; }

  bool OnInitDialog();
  void OnOK();
  void OnBrowse();
  void OnCancel();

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
  void run_unattended_install();
  int unattended_refusal() const;
  void run_automatic_pack();
  PackRequest pack_request();
  InstallRequest install_request();
  std::string build_in_installer_mode();
  void browse_for_patch_folder();
  void browse_for_installation();

  DialogRuns& runs_;
  DialogView* view_ = nullptr;
  std::optional<ReportingView> reporting_;
  bool unattendedInstall_ = false;
  bool initialised_ = false;
  bool applicationRunning_ = false;
  int exitCode_ = 0;
  InstallOutcome lastInstall_ = InstallOutcome::payloadDamaged;  // how the last run ended
};

}  // namespace mendkit
