/*
 * Tests how the install folder is found, defaulted and browsed for. The default folder is Program
 * Files, then Larkmoor, then the long name. A path recorded in the install record wins only when
 * the executable is present there. Browsing splits a chosen file into its folder and its
 * executable name. Through IsolatedMachine each test gets its own registry record and Program
 * Files folder, so defaults and records never collide between tests.
 */
#include "records/install_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "platform/path_separator.h"
#include "records/install_record.h"
#include "support/recording_view.h"
#include "support/temp_dir.h"
#include "unit/records/isolated_machine.h"

namespace mendkit {
namespace {

namespace fs = std::filesystem;
using Kind = test::Report::Kind;

class InstallFolderTest : public testing::Test {
 protected:
  InstallFolderTest() {
    // A short name and long name of this test's own: its record and its
    // default folder belong to nobody else.
    settings.applicationShortName = "MK" + scratch.name();
    settings.applicationLongName = "Mendkit Test " + scratch.name();
    settings.applicationExe = "tk.exe";
    // Runs after the long name changes, so that DefaultInstallFolder follows it, as the first test
    // expects.
    settings.recompute_default_folder_sub_path();
    // The record key is queued for removal with the record's own access, so cleanup opens the key
    // the same way the code under test does.
    scratch.remove_afterwards(platform::kHkeyLocalMachine, InstallKeyPath(settings),
                              kInstallRecordAccess);
  }
  // with_executable may have made the default folder under Program Files; it is removed with
  // errors ignored, so a folder that was never made does not fail teardown.
  ~InstallFolderTest() override {
    std::error_code ignored;
    fs::remove_all(fs::path(ProgramFilesFolder()) / "Larkmoor" / settings.applicationLongName,
                   ignored);
  }

  // Makes folder/tk.exe and returns folder.
  std::string with_executable(const std::string& folder) {
    fs::create_directories(folder);
    // The tests only need the file to exist, so two bytes of content are enough.
    test::write_file(InstalledExePath(folder, settings), "MZ");
    return folder;
  }

  test::IsolatedMachine machine;
  test::RegistryScratch& scratch = machine.scratch;
  test::TempDir elsewhere;
  ApplicationSettings settings;
  DialogState state;
  test::RecordingView view;
};

TEST_F(InstallFolderTest, DefaultPathsFollowTheLongName) {
  const char s = platform::kPathSeparator;
  const std::string folder =
      ProgramFilesFolder() + s + "Larkmoor" + s + settings.applicationLongName;
  EXPECT_EQ(DefaultInstallFolder(settings), folder);
  EXPECT_EQ(DefaultInstallExePath(settings), folder + s + "tk.exe");
  EXPECT_EQ(InstalledExePath("D:", settings), std::string("D:") + s + "tk.exe");
}

// Both places hold the executable, so only the preference for the recorded path decides the
// result; the lookup also sets installedExecutable back to the settings' executable, replacing
// other.exe.
TEST_F(InstallFolderTest, RecordedPathWithTheExecutableWinsOverTheDefault) {
  with_executable(DefaultInstallFolder(settings));
  const std::string recorded = with_executable(elsewhere.file("Games"));
  WriteInstallFolder(recorded, settings, view);
  state.installedExecutable = "other.exe";
  EXPECT_EQ(FindInstallFolder(state, settings, view), recorded);
  EXPECT_EQ(state.installedExecutable, "tk.exe");
}

// A recorded folder without tk.exe in it does not count, so the default folder that does have it
// is returned.
TEST_F(InstallFolderTest, RecordedPathWithoutTheExecutableFallsBackToTheDefault) {
  const std::string defaultFolder = with_executable(DefaultInstallFolder(settings));
  fs::create_directories(elsewhere.file("Empty"));
  WriteInstallFolder(elsewhere.file("Empty"), settings, view);
  EXPECT_EQ(FindInstallFolder(state, settings, view), defaultFolder);
}

// With no record and no default folder, the result is empty, the executable is still set, and the
// user sees no report.
TEST_F(InstallFolderTest, NeitherPlaceGivesAnEmptyFolderSilently) {
  EXPECT_EQ(FindInstallFolder(state, settings, view), "");
  EXPECT_EQ(state.installedExecutable, "tk.exe");
  EXPECT_TRUE(view.reports.empty());
}

// The limit applies to the whole path: the folder is padded with separators to 259 characters, and
// one more character makes 260, which already counts as missing.
TEST_F(InstallFolderTest, PathsOf260CharactersOrMoreDoNotExist) {
  const std::string folder = elsewhere.path().string();
  const std::string name(300, 'x');
  EXPECT_FALSE(install_path_exists(folder + platform::kPathSeparator + name));
  EXPECT_TRUE(install_path_exists(folder));
  std::string padded = folder;
  while (padded.size() < 259) padded += platform::kPathSeparator;
  EXPECT_FALSE(install_path_exists(padded + "x"));  // 260 characters
}

// A reset nextChoice stands for Cancel and gives the default folder. Later choices show the split
// at the last separator: a file right below a drive gives the drive alone, and a bare file name
// gives an empty folder and leaves installedExecutable as it was.
TEST_F(InstallFolderTest, BrowseCancelGivesTheDefaultFolderAndAChoiceSplitsIt) {
  view.nextChoice.reset();
  EXPECT_EQ(BrowseForInstallFolder(state, settings, view), DefaultInstallFolder(settings));
  ASSERT_TRUE(view.lastPrompt);
  // The filter is a description and a pattern separated by pipes, ended by two pipes.
  EXPECT_EQ(view.lastPrompt->filter, settings.applicationShortName + " Executable (tk.exe)|tk.exe||");
  EXPECT_EQ(view.lastPrompt->title,
            "Please Find The " + settings.applicationShortName + " Installation Folder");
  EXPECT_EQ(view.lastPrompt->initialFile, DefaultInstallExePath(settings));
  EXPECT_TRUE(view.lastPrompt->pathMustExist && view.lastPrompt->fileMustExist &&
              view.lastPrompt->explorerStyle && view.lastPrompt->enableSizing);
  EXPECT_EQ(view.lastPrompt->defaultExtension, "");

  const char s = platform::kPathSeparator;
  view.nextChoice = std::string("D:") + s + "Games" + s + "TK" + s + "tk_dd.exe";
  EXPECT_EQ(BrowseForInstallFolder(state, settings, view), std::string("D:") + s + "Games" + s + "TK");
  EXPECT_EQ(state.installedExecutable, "tk_dd.exe");
  view.nextChoice = std::string("E:") + s + "tk.exe";
  EXPECT_EQ(BrowseForInstallFolder(state, settings, view), "E:");
  view.nextChoice = "tk.exe";
  state.installedExecutable = "kept.exe";
  EXPECT_EQ(BrowseForInstallFolder(state, settings, view), "");
  EXPECT_EQ(state.installedExecutable, "kept.exe");
}

}  // namespace
}  // namespace mendkit
