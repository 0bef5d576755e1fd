/*
 * Drives MendkitDialog through a RecordingView and FakeRuns, then checks the text it puts in each
 * control, the reports it records and how often it calls the runs. Each test first calls start,
 * which picks packer or installer mode by setting the process-wide data offset marker. start then
 * builds the dialog with the program name prepended and attaches the view. It runs OnInitDialog
 * under run_guarded, and only after that do the tests call handlers such as OnOK, OnBrowse and
 * refresh_details on the same dialog. The parameterised suite raises a file error from every
 * listed cause inside a build, in both modes.
 */
#include "app/mendkit_dialog.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>  // IDOK, IDCANCEL
#endif

#include <chrono>
#include <filesystem>

#include "core/application_settings.h"
#include "app/guarded_dispatch.h"
#include "app/running_application.h"
#include "platform/path_separator.h"
#include "records/install_folder.h"
#include "records/install_record.h"
#include "support/child_process.h"
#include "support/recording_view.h"
#include "support/temp_dir.h"
#include "unit/records/isolated_machine.h"
#include "unit/app/fake_runs.h"

namespace mendkit {
namespace {

using test::Report;
using Kind = test::Report::Kind;

// Stamped, but with an unreadable offset: the header is then never read
// from the test program's own image.
constexpr const char* kStamped = "patch update dataz  ghijkl";

// The dialog addresses its controls by its own numbers; the window is built
// from the template, whose numbers resource.h names. If they drift apart the
// dialog writes to controls that are not there, which no portable test sees.
class DialogTest : public testing::Test {
 protected:
  // A dialog started with these arguments, its image stamped or not.
  MendkitDialog& start(std::vector<const char*> arguments, bool stamped = false) {
    // The marker alone picks the mode: the stamped text starts an installer and the saved value
    // starts a packer, as the first two tests show.
    app_settings().dataOffsetMarker = stamped ? kStamped : unstamped_;
    // The dialog takes its arguments as argc and argv, so the program name must come first and the
    // count is taken after the insert.
    arguments.insert(arguments.begin(), "mendkit");
    // Because dialog_ is optional, a second start in one test replaces the earlier dialog, while
    // runs and view stay shared and keep their counts.
    dialog_.emplace(static_cast<int>(arguments.size()), arguments.data(), runs);
    // The view is attached before OnInitDialog so that every text and record written during
    // initialisation reaches it.
    dialog_->attach(view);
    // run_guarded turns an exception thrown inside the call into a stop box on the view, showing
    // the error's message under program_title(), as the file error tests check.
    run_guarded(view, [&] { dialog_->OnInitDialog(); });
    return *dialog_;
  }

  test::IsolatedMachine machine;
  test::SettingsGuard guard;
  // Members are initialised in declaration order, so this copy is taken before any start replaces
  // the marker; it holds the value the process started with.
  const std::string unstamped_ = app_settings().dataOffsetMarker;
  test::RecordingView view;
  test::FakeRuns runs;
  // This is optional so that start can build the dialog only once the marker and arguments are
  // known.
  std::optional<MendkitDialog> dialog_;
};

// With an empty update version the title has two blanks where the version would go. The folder
// field always starts with one blank, so an empty folder shows as a single blank.
TEST_F(DialogTest, UnstampedProgramStartsAsPackerWithAnEmptyVersionInItsTitle) {
  const auto& dialog = start({});
  EXPECT_TRUE(dialog.state.packerMode);
  EXPECT_EQ(view.text(kIdOk), "Build");
  EXPECT_EQ(view.text(kIdTitleLine), "TK2009  Patch Packer");
  EXPECT_EQ(view.windowText, "TK2009  Patch Packer");
  EXPECT_EQ(view.text(kIdFolderField), " ");
  EXPECT_EQ(view.text(kIdStatusLine1), "");
  EXPECT_EQ(view.text(kIdStatusLine2), "");
  EXPECT_TRUE(view.is_enabled(kIdOk));
  EXPECT_TRUE(view.titleFontApplied);
  EXPECT_TRUE(view.iconsSet);
  EXPECT_TRUE(view.of_kind(Kind::debugLog).empty());  // packers log nothing
  EXPECT_EQ(runs.packs, 0);
}

// The stamp's offset cannot be read, so the folder and current version are logged empty and the
// installed executable falls back to tk.exe. The application name joins the long name with the
// short name in brackets.
TEST_F(DialogTest, StampedProgramStartsAsInstallerAndLogsItsDetails) {
  const auto& dialog = start({"-application_long_name", "Tarnwick Gold"}, true);
  EXPECT_FALSE(dialog.state.packerMode);
  EXPECT_EQ(view.text(kIdOk), "Update");
  EXPECT_EQ(view.text(kIdTitleLine), "TK2009  Patch Installer");
  EXPECT_EQ(dialog.state.installedExecutable, "tk.exe");
  const std::vector<Report> expected = {
      {Kind::debugLog, "Patch Update Details:", ""},
      {Kind::debugLog, "    Installation Folder: ", ""},
      {Kind::debugLog, "    Current Version: ", ""},
      {Kind::debugLog, "    Installed Executable: tk.exe", ""},
      {Kind::debugLog, "    Digital Partner: ", ""},
      {Kind::debugLog, "    Application Executable: tk.exe", ""},
      {Kind::debugLog, "    Application Name: Tarnwick Gold (TK2009)", ""},
      {Kind::debugLog, "\n\n", ""},
  };
  EXPECT_EQ(view.of_kind(Kind::debugLog), expected);
}

TEST_F(DialogTest, PackPatchDataTurnsAPatchExecutableIntoAPacker) {
  // -pack_patch_data overrides the stamp, so a stamped image starts as a packer.
  const auto& dialog = start({"-pack_patch_data", "-patch_folder", "x"}, true);
  EXPECT_TRUE(dialog.state.packerMode);
  EXPECT_EQ(view.text(kIdOk), "Build");
}

TEST_F(DialogTest, InstallerWarnsOnceWhenTheApplicationRuns) {
  // The clock count makes the name unique, so no other process or earlier run can already hold it.
  const std::string longName =
      "Mendkit Dialog Test " +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  test::ChildProcess holder(test::helper_program("hold_name"), {application_mutex_name(longName)});
  // Waiting for "held" makes sure the child owns the name before the dialog checks for it during
  // OnInitDialog.
  ASSERT_EQ(holder.read_line(), "held");
  start({"-application_long_name", longName.c_str()}, true);
  const std::vector<Report> expected = {
      {Kind::messageBox,
       longName + " is currently running. Please exit the game before installing this update.",
       "TK2009 Patcher"}};
  // Exactly one box is expected, so the running check warns once during initialisation.
  EXPECT_EQ(view.of_kind(Kind::messageBox), expected);
}

TEST_F(DialogTest, InstallerWithoutFolderDisablesUpdateAndSaysWhy) {
  auto& dialog = start({}, true);
  // With no installation folder the update stays refused whatever the versions are.
  dialog.state.updateVersion = "9.1.0";
  dialog.refresh_details();
  EXPECT_FALSE(view.is_enabled(kIdOk));
  EXPECT_EQ(view.text(kIdFolderField), " ");
  EXPECT_EQ(view.text(kIdStatusLine1), "Update version: 9.1.0");
  EXPECT_EQ(view.text(kIdStatusLine2),
            "ERROR: Could not locate Tarnwick 2009 installation folder, please browse and open "
            "tk.exe");
  // An empty update version is shown as "-" rather than left blank.
  dialog.state.updateVersion.clear();
  dialog.refresh_details();
  EXPECT_EQ(view.text(kIdStatusLine1), "Update version: -");
}

TEST_F(DialogTest, FailingVersionCheckDisablesUpdateAndShowsTheReason) {
  auto& dialog = start({}, true);
  // This sets a folder and a current version newer than the update, so the version check refuses
  // with reason #1.
  dialog.state.installationFolder = "C:\\Games\\Tarnwick 2009";
  dialog.state.updateVersion = "9.1.0";
  dialog.state.currentVersion = "10.0.0";
  dialog.refresh_details();
  EXPECT_FALSE(view.is_enabled(kIdOk));
  EXPECT_EQ(view.text(kIdFolderField), " C:\\Games\\Tarnwick 2009");
  EXPECT_EQ(view.text(kIdStatusLine1), "Update version: 9.1.0");
  EXPECT_EQ(view.text(kIdStatusLine2),
            "Unable to update Tarnwick 2009.\nInstalled version is newer than this update (#1).");
}

TEST_F(DialogTest, AcceptedVersionCheckEnablesUpdate) {
  auto& dialog = start({}, true);
  dialog.state.installationFolder = "C:\\Games\\Tarnwick 2009";
  dialog.state.updateVersion = "9.1.0";
  dialog.state.currentVersion = "9.0.4";
  // OK is disabled first so the test proves that refresh_details enables it, not that it was left
  // enabled.
  view.enable_control(kIdOk, false);
  dialog.refresh_details();
  EXPECT_TRUE(view.is_enabled(kIdOk));
  EXPECT_EQ(view.text(kIdStatusLine2), "Tarnwick 2009 version: 9.0.4");
}

TEST_F(DialogTest, PackerRefreshTouchesOnlyTitlesAndFolder) {
  auto& dialog = start({"-patch_folder", "C:\\Update"});
  // Status lines and OK state are set beforehand so the test can show that a packer refresh leaves
  // them alone.
  dialog.set_status_lines("kept 1", "kept 2");
  view.enable_control(kIdOk, false);
  dialog.state.updateVersion = "9.2.0";
  dialog.refresh_details();
  EXPECT_EQ(view.text(kIdTitleLine), "TK2009 9.2.0 Patch Packer");
  EXPECT_EQ(view.text(kIdFolderField), " C:\\Update");
  EXPECT_EQ(view.text(kIdStatusLine1), "kept 1");
  EXPECT_FALSE(view.is_enabled(kIdOk));
}

TEST_F(DialogTest, InstallerBuildDisablesRedrawsLogsAndShowsTheResult) {
  auto& dialog = start({}, true);
  // The records left from initialisation are dropped, so only the build's own reports are
  // compared.
  view.reports.clear();
  view.enable_control(kIdOk, true);
  dialog.OnOK();
  EXPECT_EQ(runs.installs, 1);
  // The installer turns OK off before the run and never turns it back on.
  EXPECT_FALSE(view.is_enabled(kIdOk));  // stays disabled whatever the result
  EXPECT_EQ(view.redraws, 1);
  const std::vector<Report> expected = {
      {Kind::debugLog, "\nStarting patch update...\n\n", ""},
      {Kind::statusLines, "Total files to be updated 3", "Updating file 1: \\a.dat"},
      {Kind::debugLog, "\nFinished patch update.\n\n", ""},
      {Kind::statusLines, "Completed - 3 files updated.", ""},
  };
  // The last status line pair carries the run's result text with an empty second line.
  EXPECT_EQ(view.reports, expected);
}

TEST_F(DialogTest, PackerBuildShowsTheResultAndStaysEnabled) {
  auto& dialog = start({});
  // A failed pack only changes the result text; the dialog stays open and OK stays enabled.
  runs.packResult = "No executable selected";
  runs.packSucceeds = false;
  dialog.OnOK();
  EXPECT_EQ(view.text(kIdStatusLine1), "No executable selected");
  EXPECT_EQ(view.text(kIdStatusLine2), "");
  EXPECT_TRUE(view.is_enabled(kIdOk));
  // Unlike the installer, the packer neither redraws nor writes debug records during a build.
  EXPECT_EQ(view.redraws, 0);
  EXPECT_TRUE(view.of_kind(Kind::debugLog).empty());
  EXPECT_FALSE(view.closed);
}

TEST_F(DialogTest, PackerBrowseSplitsTheChosenFile) {
  auto& dialog = start({"-application_patch_version", "9.1.0"});
  // The path separator comes from the platform, so the same test runs with either separator.
  const char s = platform::kPathSeparator;
  view.nextChoice = std::string("C:") + s + "Update" + s + "tk.exe";
  // A packer browse splits the chosen path at its last separator into patch folder and executable
  // name, then refreshes the title with the version given by -application_patch_version.
  dialog.OnBrowse();
  ASSERT_TRUE(view.lastPrompt);
  EXPECT_EQ(view.lastPrompt->filter, "Exe Files (*.exe)|*.exe|All Files (*.*)|*.*||");
  EXPECT_EQ(view.lastPrompt->defaultExtension, "*.EXE");
  EXPECT_TRUE(view.lastPrompt->showHelp);
  EXPECT_EQ(dialog.state.patchFolder, std::string("C:") + s + "Update");
  EXPECT_EQ(dialog.state.patchExecutable, "tk.exe");
  EXPECT_EQ(dialog.state.updateVersion, "9.1.0");
  EXPECT_EQ(view.text(kIdTitleLine), "TK2009 9.1.0 Patch Packer");

  // A file in a drive's root folder leaves just the drive as the folder.
  view.nextChoice = std::string("C:") + s + "tk.exe";  // a drive's root folder
  dialog.OnBrowse();
  EXPECT_EQ(dialog.state.patchFolder, "C:");
  // When the only separator is at index 0 the path is not split, and the whole choice becomes the
  // folder.
  view.nextChoice = std::string(1, s) + "tk.exe";  // the separator is the first character
  dialog.OnBrowse();
  EXPECT_EQ(dialog.state.patchFolder, std::string(1, s) + "tk.exe");
  // A bare file name with no separator gives an empty folder.
  view.nextChoice = "tk.exe";
  dialog.OnBrowse();
  EXPECT_EQ(dialog.state.patchFolder, "");

  // Without a choice the prompt counts as cancelled, so a folder set beforehand must survive.
  view.nextChoice.reset();  // Cancel changes nothing
  dialog.state.patchFolder = "kept";
  dialog.OnBrowse();
  EXPECT_EQ(dialog.state.patchFolder, "kept");
}

TEST_F(DialogTest, InstallerBrowseCancelTakesTheDefaultFolderAndRefreshes) {
  // The earlier records are cleared so the refresh that follows the browse can be seen on its own.
  auto& dialog = start({}, true);
  view.reports.clear();
  view.nextChoice.reset();  // the user cancels
  dialog.OnBrowse();
  ASSERT_TRUE(view.lastPrompt);
  EXPECT_EQ(view.lastPrompt->title, "Please Find The TK2009 Installation Folder");
  const char s = platform::kPathSeparator;
  // On cancel the installer takes the Program Files folder joined with the default sub path,
  // Larkmoor then Tarnwick 2009.
  EXPECT_EQ(dialog.state.installationFolder,
            ProgramFilesFolder() + s + "Larkmoor" + s + "Tarnwick 2009");
  EXPECT_EQ(view.text(kIdFolderField), " " + dialog.state.installationFolder);
  // The details are refreshed for that folder; this program's header could not
  // be read ("?"), so the check refuses and Update stays disabled.
  EXPECT_FALSE(view.is_enabled(kIdOk));
  // The version written by the unreadable stamp is "?", so refresh reports corrupt version
  // information instead of a missing folder.
  EXPECT_EQ(view.text(kIdStatusLine2),
            "Unable to install update - update version information is corrupt?");
}

TEST_F(DialogTest, InstallerBrowseToAnInstallationEnablesUpdate) {
  auto& dialog = start({}, true);
  dialog.state.updateVersion = "9.1.0";
  // The folder lies under the isolated machine's Program Files folder, and the executable only
  // needs to exist, so two bytes are enough.
  const std::string folder = machine.programFiles.file("Games");
  std::filesystem::create_directories(folder);
  test::write_file(folder + platform::kPathSeparator + "tk_dd.exe", "MZ");
  // The install record key is registered for removal before anything writes to it.
  machine.scratch.remove_afterwards(platform::kHkeyLocalMachine, InstallKeyPath(app_settings()),
                            kInstallRecordAccess);
  // The recorded version "9.0.4f" must come back as current version "9.0.4", so the trailing
  // letter is not kept.
  WriteInstallVersion("9.0.4f", app_settings(), view);
  view.nextChoice = folder + platform::kPathSeparator + "tk_dd.exe";
  // Browsing to an executable sets both the folder and the executable name from the chosen path,
  // then reads the recorded version and refreshes.
  dialog.OnBrowse();
  EXPECT_EQ(dialog.state.installationFolder, folder);
  EXPECT_EQ(dialog.state.installedExecutable, "tk_dd.exe");
  EXPECT_EQ(dialog.state.currentVersion, "9.0.4");
  EXPECT_TRUE(view.is_enabled(kIdOk));
  EXPECT_EQ(view.text(kIdStatusLine2), "Tarnwick 2009 version: 9.0.4");
}

TEST_F(DialogTest, ExitEndsTheDialog) {
  auto& dialog = start({});
  // Cancel ends the dialog, which the view records as ended and not as closed.
  dialog.OnCancel();
  EXPECT_TRUE(view.ended);
}

class FileErrorInBuild : public DialogTest,
                         public testing::WithParamInterface<platform::FileErrorCause> {};

TEST_P(FileErrorInBuild, IsShownOnceAndLeavesTheDialogAsTheRunLeftIt) {
  for (const bool installer : {false, true}) {
    // The view is replaced on each pass so stopBoxes and reports count only that pass.
    view = test::RecordingView();
    auto& dialog = start({}, installer);
    view.enable_control(kIdOk, true);
    // The failure is set after start because the runs are called only by OnOK, not during
    // initialisation.
    runs.failure = GetParam();
    run_guarded(view, [&] { dialog.OnOK(); });
    // The guard shows the file error exactly once, even though the dialog catches nothing itself.
    ASSERT_EQ(view.stopBoxes.size(), 1u);
    EXPECT_EQ(view.stopBoxes[0].first,
              platform::FileError(GetParam(), "/data/patch out.exe", 112).message());
    EXPECT_EQ(view.stopBoxes[0].second, program_title());
    // The progress text written before the throw stays on the status line, because the result step
    // is never reached.
    EXPECT_EQ(view.text(kIdStatusLine1),
              installer ? "Total files to be updated 3" : "Total files to be added 3");
    // The installer disabled OK before running, and the exception leaves it that way; the packer
    // never touches OK.
    EXPECT_EQ(view.is_enabled(kIdOk), !installer);
    const auto log = view.of_kind(Kind::debugLog);
    if (installer) {
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back().first, "\nStarting patch update...\n\n");  // no "Finished" record
    } else {
      EXPECT_TRUE(log.empty());
    }
    EXPECT_FALSE(view.closed);
    EXPECT_FALSE(view.ended);
    runs.failure.reset();
    // A browse after the error opens no new stop box, so the dialog still answers input.
    run_guarded(view, [&] { dialog.OnBrowse(); });  // still usable
    EXPECT_EQ(view.stopBoxes.size(), 1u);
  }
}

// The list includes none, so even that cause is thrown and must be shown through the same stop
// box.
INSTANTIATE_TEST_SUITE_P(
    EveryCause, FileErrorInBuild,
    testing::Values(platform::FileErrorCause::none, platform::FileErrorCause::generic,
                    platform::FileErrorCause::fileNotFound, platform::FileErrorCause::badPath,
                    platform::FileErrorCause::tooManyOpenFiles,
                    platform::FileErrorCause::accessDenied, platform::FileErrorCause::invalidFile,
                    platform::FileErrorCause::removeCurrentDir,
                    platform::FileErrorCause::directoryFull, platform::FileErrorCause::badSeek,
                    platform::FileErrorCause::hardIO, platform::FileErrorCause::sharingViolation,
                    platform::FileErrorCause::lockViolation, platform::FileErrorCause::diskFull,
                    platform::FileErrorCause::endOfFile));

}  // namespace
}  // namespace mendkit
