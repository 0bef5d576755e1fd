/*
 * Drives the console front end over string streams. Each test builds a MendkitDialog from an
 * argument list and feeds it lines as input. It then checks the title, folder, buttons and status
 * lines on the output stream, boxes on the error stream, and how many packs or installs FakeRuns
 * counted. The fixture isolates machine state and restores the program-wide settings after each
 * test.
 */
#include "app/console/console_front_end.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/guarded_dispatch.h"
#include "app/mendkit_dialog.h"
#include "support/recording_view.h"
#include "support/temp_dir.h"
#include "unit/records/isolated_machine.h"
#include "unit/app/fake_runs.h"

namespace mendkit {
namespace {

struct Session {
  std::string out;
  std::string err;
};

class ConsoleTest : public testing::Test {
 protected:
  Session run(const std::string& input, std::vector<const char*> arguments, bool stamped = false) {
    // A stamped data-offset marker makes the dialog start as the installer, which shows an Update
    // button instead of Build.
    if (stamped) app_settings().dataOffsetMarker = "patch update dataz   55508";
    arguments.insert(arguments.begin(), "mendkit");
    MendkitDialog dialog(static_cast<int>(arguments.size()), arguments.data(), runs);
    std::istringstream in(input);
    std::ostringstream out, err;
    ConsoleFrontEnd frontEnd(in, out, err, false);
    frontEnd.run(dialog);
    return {out.str(), err.str()};
  }

  test::IsolatedMachine machine;
  test::SettingsGuard guard;
  test::FakeRuns runs;
};

TEST_F(ConsoleTest, ShowsThePackerAndEndsWithItsInput) {
  const auto session = run("", {});
  EXPECT_NE(session.out.find("title: TK2009  Patch Packer\n"), std::string::npos);
  EXPECT_NE(session.out.find("folder:  \n"), std::string::npos);
  EXPECT_NE(session.out.find("button: Build (enabled)\n"), std::string::npos);
  EXPECT_EQ(runs.packs, 0);
}

TEST_F(ConsoleTest, EmptyLinePressesTheDefaultButtonOnlyWhileEnabled) {
  // Each empty line presses Build once, so two lines give two packs.
  run("\n\n", {});
  EXPECT_EQ(runs.packs, 2);
  const auto installer = run("\n", {}, true);  // no folder found: Update is disabled
  EXPECT_NE(installer.out.find("button: Update (disabled)\n"), std::string::npos);
  EXPECT_EQ(runs.installs, 0);
}

TEST_F(ConsoleTest, BrowseTakesThePathAndExitEnds) {
  // Browsing to a file puts its containing folder in the folder field, and the version argument
  // appears in the title.
  const auto session = run("browse /srv/update/tk.exe\nexit\n\n", {"-application_patch_version", "9.4.0"});
  EXPECT_NE(session.out.find("folder:  /srv/update\n"), std::string::npos);
  EXPECT_NE(session.out.find("title: TK2009 9.4.0 Patch Packer\n"), std::string::npos);
  EXPECT_EQ(runs.packs, 0);  // the empty line after exit was never read
}

TEST_F(ConsoleTest, FileErrorIsShownOnTheErrorStreamAndTheSessionGoesOn) {
  runs.failure = platform::FileErrorCause::diskFull;
  // Both presses fail, so the stop box appears twice in a row on the error stream. The status line
  // set before the throw still shows, and no completion text appears.
  const auto session = run("\n\n", {});
  EXPECT_EQ(runs.packs, 2);
  const std::string box = "[stop box] " + program_title() +
                          "\nDisk full while accessing /data/patch out.exe.\n[OK]\n";
  EXPECT_NE(session.err.find(box + box), std::string::npos);
  EXPECT_NE(session.out.find("status 2: Adding file 2: \\b.dat (33%)\n"), std::string::npos);
  EXPECT_EQ(session.out.find("Completed"), std::string::npos);
}

class ChattyRuns : public test::FakeRuns {
 public:
  PackResult build_patch_executable(const PackRequest& request) override {
    request.reporter.message_box("first box", "TK2009 Patcher");
    // Twenty thousand status changes in one build check that the front end prints progress only at
    // intervals.
    for (int i = 1; i <= 20000; ++i) {
      request.reporter.set_status_lines("Total files to be added 1",
                                        "Adding file 1: \\x (" + std::to_string(i) + ")");
    }
    return {true, "Completed - 1 file added to patch executable", 1, 1};
  }
};

TEST_F(ConsoleTest, BoxesConsumeNoInputAndProgressIsThrottled) {
  ChattyRuns chatty;
  std::istringstream in("\nexit\n");
  std::ostringstream out, err;
  const char* arguments[] = {"mendkit"};
  MendkitDialog dialog(1, arguments, chatty);
  ConsoleFrontEnd frontEnd(in, out, err, false);
  frontEnd.run(dialog);
  // The message box goes to the error stream and is answered without reading a line, so the empty
  // line still presses Build and exit then ends the session.
  EXPECT_EQ(err.str(), "[message box] TK2009 Patcher\nfirst box\n[OK]\n");
  const std::string text = out.str();
  std::size_t progressLines = 0;
  for (auto at = text.find("status 2: Adding"); at != std::string::npos;
       at = text.find("status 2: Adding", at + 1)) {
    ++progressLines;
  }
  EXPECT_LT(progressLines, 200u);  // 20000 changes, printed at most every 100 ms
  EXPECT_NE(text.find("status 1: Completed - 1 file added to patch executable\n"), std::string::npos);
}

}  // namespace
}  // namespace mendkit
