// The install run: its final text, the files it leaves and the record it writes.
#include <filesystem>
#include <functional>

#include "core/reporting.h"
#include "platform/file.h"
#include "unit/install/install_fixture.h"

namespace mendkit::test {
namespace {

std::string numbered(const char* text, int i) {
  return std::string(text).append(std::to_string(i));
}
// file_name(10) gives "f10.txt", the name on disk of the stored "\f10.txt".
std::string file_name(int i) { return numbered("f", i).append(".txt"); }

// \f1.txt ... \fN.txt, file i holding "new i".
std::vector<PayloadFile> numbered_files(int count) {
  std::vector<PayloadFile> files;
  for (int i = 1; i <= count; ++i) {
    // Stored names start with a backslash; file i holds "new i".
    files.push_back({numbered("\\f", i).append(".txt"), {numbered("new ", i)}});
  }
  return files;
}

// One case: a label, how many numbered files the payload holds, a change to the request, the
// expected final text, and whether files and record change.
struct RunCase {
  std::string what;
  int files;
  std::function<void(InstallRequest&)> adjust;
  std::string text;
  bool installs;
};

class InstallRunTest : public InstallTest {};

TEST_F(InstallRunTest, FinalTextFilesAndRecord) {
  // Lets the refusal texts below show the long name.
  settings.applicationLongName = "Fenmoor Rally";
  const auto keep = [](InstallRequest&) {};
  const std::vector<RunCase> cases = {
      {"no files", 0, keep, "Completed - 0 files updated.", true},
      {"one file", 1, keep, "Completed - 1 file updated.", true},
      {"two files", 2, keep, "Completed - 2 files updated.", true},
      {"no update version", 1, [](InstallRequest& s) { s.updateVersion.clear(); },
       "Completed - 1 file updated.", true},
      {"folder missing", 1, [this](InstallRequest& s) { s.installationFolder = folder + ".gone"; },
       "Fenmoor Rally install directory does not exist.\nPlease reinstall Fenmoor Rally again "
       "before installing this update.", false},
      {"installed version newer", 1, [](InstallRequest& s) { s.updateVersion = "8.0.0"; },
       "Unable to update Fenmoor Rally.\nInstalled version is newer than this update (#1).",
       false},
      {"no data offset", 1, [](InstallRequest& s) { s.dataOffset = 0; },
       "Error obtaining the patch data offset", false},
  };
  for (const auto& [what, files, adjust, text, installs] : cases) {
    SCOPED_TRACE(what);
    // Every case starts with f1.txt holding "old". An installing run with files overwrites it with
    // "new 1", while "no files" and the refused runs leave it.
    reset({{"f1.txt", "old"}});
    InstallRequest attempt = request;
    adjust(attempt);
    EXPECT_EQ(install(payload_bytes(numbered_files(files)), attempt), text);
    Tree expected = {{"f1.txt", "old"}};
    for (int i = 1; installs && i <= files; ++i) expected[file_name(i)] = numbered("new ", i);
    EXPECT_EQ(tree_of(folder), expected);
    // Without an update version, the record keeps the old one but still takes the folder as its
    // path.
    const std::string version = attempt.updateVersion.empty() ? kOldVersion : attempt.updateVersion;
    EXPECT_EQ(record(), installs ? std::make_pair(version, folder) : old_record());
    // No case here shows a message box; even the refused ones end only with their final text.
    EXPECT_TRUE(reporter.of_kind(Report::Kind::messageBox).empty());
    // Post-update processing ran last, also for a payload without files.
    const auto log = debug_records();
    // The empty string is what a refused run must give, so its log is empty or ends in an empty
    // record.
    EXPECT_EQ(log.empty() ? "" : log.back(),
              installs ? "Process_Post_Update_Requirements(): Finished.\n\n" : "");
  }
}

// The tenth target is a folder, so it cannot be created: the payload check
// refuses the run before anything is written, and the record keeps the old
// version.
TEST_F(InstallRunTest, TargetThatCannotBeCreatedEndsTheRun) {
  const std::string target = path("f10.txt");
  // A folder stands where the tenth target goes, after nine files that could be written.
  std::filesystem::create_directory(target);
  EXPECT_EQ(install(payload_bytes(numbered_files(10))), "Error creating update file " + target);
  EXPECT_EQ(tree_of(folder), (Tree{{"f10.txt", "<folder>"}}));
  EXPECT_EQ(result.outcome, InstallOutcome::targetRefused);
  EXPECT_EQ(record(), old_record());
  EXPECT_EQ(reporter.of_kind(Report::Kind::messageBox),
            (std::vector<Report>{{Report::Kind::messageBox,
                                  format_system_error("Error creating update file - " + target,
                                                      platform::error::kAccessDenied),
                                  message_caption(settings)}}));
  const auto log = debug_records();
  ASSERT_GE(log.size(), 2u);
  // The next-to-last record names the failure, and the last says that post-update processing was
  // skipped.
  EXPECT_EQ(log[log.size() - 2], "        Failure: Error creating update file " + target);
  EXPECT_EQ(log.back(), "    Did not call Process_Post_Update_Requirements() because an error was "
                        "encountered.");
}

// Failures the payload check can foresee change nothing: no file written,
// no folder made, no temporary left, the record as it was.
TEST_F(InstallRunTest, ForeseeableFailuresChangeNothing) {
  // Each case puts the refused target after files that could be written, so only a check before
  // writing keeps them from appearing.
  const struct {
    const char* what;
    Tree before;
    std::vector<PayloadFile> payload;
    std::string refused;  // the target named in the box
    platform::ErrorCode code;
    bool hold;  // another program holds f5.txt open without sharing
  } cases[] = {
      {"a folder where the tenth file goes", {{"f1.txt", "old"}, {"f10.txt/in", "x"}},
       numbered_files(10), "f10.txt", platform::error::kAccessDenied, false},
      {"a file where a folder goes", {{"sub", "a file"}},
       {{"\\new\\a.txt", {"a"}}, {"\\sub\\b.txt", {"b"}}}, "sub/b.txt",
       platform::error::kPathNotFound, false},
      {"a target held by another program", {{"f1.txt", "old"}, {"f5.txt", "held"}},
       numbered_files(6), "f5.txt", platform::error::kSharingViolation, true},
      {"a name too long for the system", {{"f1.txt", "old"}},
       {{"\\sub\\f1.txt", {"x"}}, {"\\sub\\" + std::string(256, 'n'), {"y"}}},
       "sub/" + std::string(256, 'n'), platform::error::kFilenameTooLong, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset(c.before);
    // A snapshot taken after reset; comparing the tree against it shows that no file, folder or
    // temporary was added.
    const Tree before = tree_of(folder);
    platform::File holder;
    if (c.hold) {
      ASSERT_EQ(holder.open(path("f5.txt"), platform::kReadExclusive), platform::error::kSuccess);
    }
    EXPECT_EQ(install(payload_bytes(c.payload)), "Error creating update file " + path(c.refused));
    EXPECT_EQ(result.outcome, InstallOutcome::targetRefused);
    EXPECT_EQ(reporter.of_kind(Report::Kind::messageBox),
              (std::vector<Report>{{Report::Kind::messageBox,
                                    format_system_error("Error creating update file - " +
                                                            path(c.refused), c.code),
                                    message_caption(settings)}}));
    // Released before tree_of, which has to read f5.txt.
    holder.close();
    EXPECT_EQ(tree_of(folder), before);
    EXPECT_EQ(record(), old_record());
  }
}

}  // namespace
}  // namespace mendkit::test
