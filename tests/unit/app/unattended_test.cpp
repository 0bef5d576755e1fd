// Unattended packs and installs, with and without a window, the log file and
// the installation folder given on the command line, driven through the
// dialog with runs that end as told.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "app/guarded_dispatch.h"
#include "app/mendkit_dialog.h"
#include "app/reporting_view.h"
#include "app/unattended_run.h"
#include "app/windowless_view.h"
#include "core/application_settings.h"
#include "support/recording_view.h"
#include "support/temp_dir.h"
#include "unit/app/fake_runs.h"
#include "unit/records/isolated_machine.h"

namespace mendkit {
namespace {

namespace fs = std::filesystem;
using test::Report;
using Kind = test::Report::Kind;

// This is the same marker the dialog tests use: a stamped start makes an installer whose header is
// never read.
constexpr const char* kStamped = "patch update dataz  ghijkl";  // unreadable offset

// start builds the dialog, wraps an UnattendedRun around it, attaches the view, initialises the
// dialog and then starts the run. An unattended install leaves its work in view.deferred, and
// run_deferred calls that.
class UnattendedTest : public testing::Test {
 protected:
  // Stamped is the default here, unlike the dialog tests, because most cases install.
  MendkitDialog& start(std::vector<const char*> arguments, bool stamped = true) {
    app_settings().dataOffsetMarker = stamped ? kStamped : unstamped_;
    // A name of its own per start: the application counts as running once
    // this process has asked for a name.
    longName_ = "Mendkit Unattended Test " +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // The long name goes in right after the program name, so each test's own arguments follow it.
    arguments.insert(arguments.begin(), {"mendkit", "-application_long_name", longName_.c_str()});
    dialog_.emplace(static_cast<int>(arguments.size()), arguments.data(), runs);
    // The run is built before the view is attached, and started only after initialisation.
    run_.emplace(*dialog_);
    dialog_->attach(view);
    // The guard reports through the dialog's own view, which in unattended mode turns boxes into
    // debug records, as the file error test shows.
    run_guarded(dialog_->view(), [&] { dialog_->OnInitDialog(); });
    run_guarded(dialog_->view(), [&] { run_->start(); });
    return *dialog_;
  }
  // An installation the version rules accept, then the deferred run.
  int install(MendkitDialog& dialog) {
    // These values are set after start but before the deferred work runs, so its checks see an
    // existing folder and an update newer than the current version.
    dialog.state.installationFolder = folder.path().string();
    dialog.state.updateVersion = "9.1.0";
    dialog.state.currentVersion = "9.0.4";
    run_deferred();
    return run_->exit_code();
  }
  void run_deferred() {
    // When nothing was deferred the assertion returns from this helper only, and the test goes on
    // without the run.
    ASSERT_TRUE(view.deferred);
    run_guarded(dialog_->view(), view.deferred);
  }

  test::IsolatedMachine machine;
  test::SettingsGuard guard;
  const std::string unstamped_ = app_settings().dataOffsetMarker;
  test::TempDir folder;
  test::RecordingView view;
  test::FakeRuns runs;
  std::string longName_;
  std::optional<MendkitDialog> dialog_;
  std::optional<UnattendedRun> run_;
};

TEST_F(UnattendedTest, TheRunsOutcomeIsTheExitCode) {
  const struct {
    InstallOutcome outcome;
    int code;
  } cases[] = {
      {InstallOutcome::completed, 0},        {InstallOutcome::versionRefused, 10},
      {InstallOutcome::noFolder, 11},        {InstallOutcome::payloadDamaged, 13},
      {InstallOutcome::targetRefused, 14},   {InstallOutcome::recordNotWritten, 16},
      {InstallOutcome::notEnoughSpace, 18},
  };
  // Each outcome the fake install returns maps to its own exit code, and every one of them closes
  // the dialog.
  for (const auto& c : cases) {
    view = test::RecordingView();
    runs.installOutcome = c.outcome;
    const int installsBefore = runs.installs;
    // The extra argument after -install_patch_data does not change which run is made or its code.
    auto& dialog = start({"-install_patch_data", "ignored value"});
    EXPECT_EQ(install(dialog), c.code);
    EXPECT_EQ(runs.installs, installsBefore + 1);
    EXPECT_TRUE(view.closed);
  }
}

TEST_F(UnattendedTest, WhatKeepsTheRunFromStartingEndsTheProgramAtOnce) {
  // Asking both to install and to pack on an unstamped image ends with 17 before any run.
  start({"-install_patch_data", "-pack_patch_data"}, false);
  run_deferred();
  EXPECT_EQ(run_->exit_code(), 17);

  auto& noFolder = start({"-install_patch_data"});
  // A folder that does not exist gives 11 without calling the install.
  noFolder.state.installationFolder = (folder.path() / "gone").string();
  run_deferred();
  EXPECT_EQ(run_->exit_code(), 11);

  auto& older = start({"-install_patch_data"});
  older.state.installationFolder = folder.path().string();
  // An update older than the installed version gives 10, again without a run.
  older.state.updateVersion = "9.0.1";
  older.state.currentVersion = "9.1.0";
  run_deferred();
  EXPECT_EQ(run_->exit_code(), 10);
  EXPECT_EQ(runs.packs, 0);
  EXPECT_EQ(runs.installs, 0);
  EXPECT_TRUE(view.closed);
}

TEST_F(UnattendedTest, BoxesBecomeDebugRecordsAndAFileErrorIs15) {
  // The fake install throws a disk-full file error after reporting its progress.
  runs.failure = platform::FileErrorCause::diskFull;
  auto& dialog = start({"-install_patch_data"});
  view.reports.clear();
  // This box, raised before the run, must turn into a record of the form title, colon, text.
  dialog.view().message_box("Some text", "TK2009 Patcher");
  EXPECT_EQ(install(dialog), 15);
  EXPECT_TRUE(view.of_kind(Kind::messageBox).empty());
  EXPECT_TRUE(view.stopBoxes.empty());
  const auto records = view.of_kind(Kind::debugLog);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().first, "TK2009 Patcher: Some text");
  // The file error becomes the last record, using program_title() and the error's message, and no
  // stop box is shown.
  EXPECT_EQ(records.back().first,
            program_title() + ": Disk full while accessing /data/patch out.exe.");
  EXPECT_TRUE(view.closed);
}

TEST_F(UnattendedTest, APackClosesTheDialogWhenItBuiltThePatchAndLeavesItToAPersonOtherwise) {
  // A pack runs at once during start with no deferred step, and takes its version from
  // -application_patch_version.
  start({"-pack_patch_data", "-application_patch_version", "9.3.0"}, false);
  EXPECT_EQ(runs.packs, 1);
  EXPECT_EQ(dialog_->state.updateVersion, "9.3.0");
  EXPECT_EQ(view.text(kIdStatusLine1), "Completed - 3 files added to patch executable");
  // The title keeps its empty version because nothing refreshes it after the pack.
  EXPECT_EQ(view.text(kIdTitleLine), "TK2009  Patch Packer");  // not refreshed after the pack
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(run_->exit_code(), 0);

  for (const bool fileError : {false, true}) {
    view = test::RecordingView();
    runs.packSucceeds = false;
    runs.packResult = "No executable selected";
    // The failure is set only on the second pass, after the first pass ran without one.
    if (fileError) runs.failure = platform::FileErrorCause::diskFull;
    start({"-pack_patch_data"}, false);
    EXPECT_EQ(view.text(kIdStatusLine1), fileError ? "Total files to be added 3"
                                                   : "No executable selected");
    EXPECT_EQ(view.stopBoxes.size(), fileError ? 1u : 0u);  // a person sees it
    // A pack that built nothing, or that failed with a file error, leaves the dialog open for a
    // person and still decides exit code 1.
    EXPECT_FALSE(view.closed);
    EXPECT_TRUE(run_->decided());
    EXPECT_EQ(run_->exit_code(), 1);
  }
}

TEST_F(UnattendedTest, AnAttendedDialogShowsItsBoxesAndDefersNothing) {
  // Without -install_patch_data or -pack_patch_data the run is attended: boxes are shown and
  // nothing is deferred.
  start({});
  view.reports.clear();
  dialog_->view().message_box("Some text", "TK2009 Patcher");
  EXPECT_EQ(view.of_kind(Kind::messageBox).size(), 1u);
  EXPECT_FALSE(view.deferred);
}

TEST_F(UnattendedTest, AnInstallFolderStandsForABrowseToItsExecutable) {
  test::write_file((folder.path() / "tk.exe").string(), "MZ");
  // The trailing separator is dropped from the folder, and the executable found there is tk.exe.
  const std::string given = folder.path().string() + "/";
  auto& dialog = start({"-install_folder", given.c_str()});
  EXPECT_EQ(dialog.state.installationFolder, folder.path().string());
  EXPECT_EQ(dialog.state.installedExecutable, "tk.exe");

  const std::string empty = (folder.path() / "empty").string();
  fs::create_directories(empty);
  // A folder with no executable is not taken, so the deferred install finds no folder and exits
  // with 11.
  auto& without = start({"-install_folder", empty.c_str(), "-install_patch_data"});
  EXPECT_EQ(without.state.installationFolder, "");
  run_deferred();
  EXPECT_EQ(run_->exit_code(), 11);
}

TEST_F(UnattendedTest, WithoutAWindowTheLogGetsTheStatusTextsAndTheExitCode) {
  const std::string log = (folder.path() / "run.log").string();
  for (const bool built : {true, false}) {
    std::filesystem::remove(log);
    runs.packSucceeds = built;
    runs.packResult = built ? "Completed - 3 files added to patch executable" : "No folder";
    app_settings().dataOffsetMarker = unstamped_;
    const char* arguments[] = {"mendkit", "-pack_patch_data", "-log", log.c_str()};
    // This dialog is built directly and never attached to a window; run_without_window runs it and
    // returns the exit code.
    MendkitDialog dialog(4, arguments, runs);
    EXPECT_EQ(UnattendedRun(dialog).run_without_window("No display."), built ? 0 : 1);
    std::vector<std::string> lines;
    std::istringstream text(test::read_file(log));
    // Each line starts with the 23-character time stamp and a tab, so 24 characters are dropped.
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(24));
    const std::vector<std::string> expected = {
        "No display. Running without a window.", "Adding file 2: \\\\b.dat (33%)",
        runs.packResult, built ? "Exit code 0: the patch was built" : "Exit code 1: no patch was built"};
    EXPECT_EQ(lines, expected);
  }
}

TEST(WindowlessView, EachFileIsOneLineAndAFinalTextAnother) {
  std::vector<std::string> lines;
  WindowlessView view([&](const std::string& line) { lines.push_back(line); });
  // Only the second line is written, and only when it names a new file or a status it has not
  // written before. Percentages for the same file are skipped, and a final text with an empty
  // second line writes its first line once.
  const std::pair<const char*, const char*> shown[] = {
      {"", ""},  // cleared: nothing to say
      {"Update version: 9.1.0", "Tarnwick 2009 version: 9.0.4"},
      {"Total files to be updated 2", "Updating file 1: \\a.dat"},
      {"Total files to be updated 2", "Updating file 1: \\a.dat (0%)"},
      {"Total files to be updated 2", "Updating file 1: \\a.dat (50%)"},
      {"Total files to be updated 2", "Updating file 2: \\b.dat"},
      {"Total files to be updated 2", "Updating file 1: \\a.dat"},  // named again
      {"Completed - 2 files updated.", ""},
      {"Completed - 2 files updated.", ""},
  };
  for (const auto& [line1, line2] : shown) view.set_status_lines(line1, line2);
  const std::vector<std::string> expected = {"Tarnwick 2009 version: 9.0.4", "Updating file 1: \\a.dat",
                                             "Updating file 2: \\b.dat", "Completed - 2 files updated."};
  EXPECT_EQ(lines, expected);
  // The view still keeps the last texts for reading back, even though it has no window.
  EXPECT_EQ(view.text(kIdStatusLine1), "Completed - 2 files updated.");
}

TEST(LogFile, RecordsAreLinesWithTheirBackslashesAndLineFeedsEscaped) {
  EXPECT_EQ(log_file_line("T", "plain"), "T\tplain\n");
  // Each real line feed in the text becomes backslash n, and the record ends with one real line
  // feed.
  EXPECT_EQ(log_file_line("T", "\nStarting patch update...\n\n"),
            "T\t\\nStarting patch update...\\n\\n\n");
  // A backslash is doubled, so a literal backslash followed by n stays distinct from an escaped
  // line feed.
  EXPECT_EQ(log_file_line("T", "C:\\Games\\n"), "T\tC:\\\\Games\\\\n\n");
  const std::string stamp = local_time_stamp();
  ASSERT_EQ(stamp.size(), 23u) << stamp;  // YYYY-MM-DD HH:MM:SS.mmm
  EXPECT_EQ(stamp[4], '-');
  EXPECT_EQ(stamp[10], ' ');
  EXPECT_EQ(stamp[19], '.');
}

TEST(LogFile, EveryRecordIsAppendedAndAnUnusableFileIsSaidOnce) {
  test::TempDir folder;
  const std::string path = (folder.path() / "run.log").string();
  // The earlier content must stay at the start, so records are appended to the file rather than
  // replacing it.
  test::write_file(path, "earlier\n");
  test::RecordingView window;
  {
    // The block ends the view before the file is read back.
    ReportingView view(window, false, path);
    view.debug_log("one");
    view.debug_log("two\nlines");
  }
  const std::string text = test::read_file(path);
  EXPECT_EQ(text.rfind("earlier\n", 0), 0u);
  EXPECT_NE(text.find("\tone\n"), std::string::npos);
  EXPECT_NE(text.find("\ttwo\\nlines\n"), std::string::npos);
  // Each record also reaches the wrapped window unchanged.
  EXPECT_EQ(window.of_kind(Kind::debugLog).size(), 2u);

  test::RecordingView refused;
  // A folder cannot be opened as a log file, so a notice naming it comes first, and the record is
  // still passed on.
  ReportingView folderAsLog(refused, false, folder.path().string());
  folderAsLog.debug_log("kept");
  const auto records = refused.of_kind(Kind::debugLog);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].first.rfind("Unable to open the log file " + folder.path().string(), 0),
            0u);
  EXPECT_EQ(records[1].first, "kept");
}

}  // namespace
}  // namespace mendkit
