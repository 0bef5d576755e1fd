// Post-update processing keeps only this installation's partner executable.
#include <algorithm>
#include <filesystem>

#include "install/post_update.h"
#include "platform/held_folder.h"
#include "unit/install/install_fixture.h"

namespace mendkit::test {
namespace {

// One table row: the partner code, files created holding their own names, the expected folder as
// name to content, and an optional file made read-only before the run; since content is a file's
// original name, {"tk.exe", "tk_a.exe"} in after means tk_a.exe was renamed onto tk.exe.
struct PartnerCase {
  std::string partner;
  std::vector<std::string> files;  // each holds its own name
  Tree after;
  std::string readOnly = {};  // a file made read-only first
};

class PostUpdateTest : public InstallTest {
 protected:
  // Rebuilds the folder from the names alone, so no case sees another's files, and applies the
  // read-only bits before processing, so that case checks a read-only tk_b.exe is still removed.
  void run(const std::string& partner, const std::vector<std::string>& files,
           const std::string& readOnly = {}) {
    Tree tree;
    for (const auto& name : files) tree[name] = name;
    reset(tree);
    if (!readOnly.empty()) {
      // 0444 leaves read permission for owner, group and others and no write permission.
      std::filesystem::permissions(path(readOnly), std::filesystem::perms(0444));
    }
    request.digitalPartner = partner;
    request.settings = settings;
    platform::HeldFolder held;
    // A failed open stops only this helper, as a fatal gtest assertion in a void function returns
    // from it, and the test then fails on the tree comparison.
    ASSERT_EQ(held.open(folder), platform::error::kSuccess);
    Process_Post_Update_Requirements(request, held);
  }
};

TEST_F(PostUpdateTest, KeepsOnlyThePartnersExecutable) {
  // Only exact lower-case tk_<partner>.exe names take part: TK_B.EXE, mytk_b.exe, tk_b.dll and
  // readme.txt survive. With no partner every tk_*.exe but tk.exe goes, and a lone tk_a.exe for
  // partner "a" becomes tk.exe.
  const std::vector<PartnerCase> cases = {
      {"", {"tk.exe", "tk_a.exe", "tk_b.exe"}, {{"tk.exe", "tk.exe"}}},
      {"a", {"tk.exe", "tk_a.exe", "tk_b.exe"}, {{"tk.exe", "tk_a.exe"}}},
      {"a", {"tk.exe", "TK_B.EXE"}, {{"tk.exe", "tk.exe"}, {"TK_B.EXE", "TK_B.EXE"}}},
      {"a", {"tk.exe"}, {{"tk.exe", "tk.exe"}}},
      {"a", {"tk_a.exe"}, {{"tk.exe", "tk_a.exe"}}},
      {"", {"tk.exe", "tk_b.exe"}, {{"tk.exe", "tk.exe"}}, "tk_b.exe"},
      {"", {"tk.exe", "mytk_b.exe", "tk_b.dll", "tk_b.exe", "readme.txt"},
       {{"tk.exe", "tk.exe"}, {"mytk_b.exe", "mytk_b.exe"}, {"tk_b.dll", "tk_b.dll"},
        {"readme.txt", "readme.txt"}}},
#ifdef _WIN32
      // The partner's executable is found whatever its letter case.
      {"a", {"tk.exe", "tk_A.exe"}, {{"tk.exe", "tk_A.exe"}}},
#else
      // Stage 1 keeps it by a case-blind name test; stage 2 looks for tk_a.exe.
      {"a", {"tk.exe", "tk_A.exe"}, {{"tk.exe", "tk.exe"}, {"tk_A.exe", "tk_A.exe"}}},
#endif
  };
  for (const auto& [partner, files, after, readOnly] : cases) {
    // Labels each failure with the partner and the case's last file name, which tells the cases
    // apart.
    SCOPED_TRACE("partner \"" + partner + "\" with " + files.back());
    run(partner, files, readOnly);
    // Comparing names and contents checks both which files remain and which one was renamed.
    EXPECT_EQ(tree_of(folder), after);
  }
}

// The records of the run, each folder entry's group sorted by name, since
// the file system decides the order of entries.
TEST_F(PostUpdateTest, LogsEveryEntryAndStep) {
  // Partner "a" with all three files makes the run log each outcome: a file kept, the partner's
  // file kept for renaming, and another partner's file removed.
  run("a", {"tk.exe", "tk_a.exe", "tk_b.exe"});
  using Group = std::vector<std::string>;
  // The first group collects the start records before any file entry is logged.
  std::vector<Group> groups(1);
  for (const auto& record : debug_records()) {
    // A record starting with "    File: " or the processing heading opens a new group, so each
    // entry's lines stay with it; rfind at 0 is a starts-with test.
    if (record.rfind("    File: ", 0) == 0 || record.rfind("\n\nProcessing", 0) == 0) {
      groups.emplace_back();
    }
    groups.back().push_back(record);
  }
  // Only the per-entry groups between the start group and the final processing group are sorted,
  // so those two stay in place; "." and ".." sort before the tk names.
  std::sort(groups.begin() + 1, groups.end() - 1);
  // The three lines logged for each executable: its name without ".exe", then the partner's
  // executable name in full and without its extension.
  const auto looked_at = [](const std::string& title) {
    return "        this_name: " + title +
           "\n        app_exe_full: tk_a.exe\n        app_exe_name_only: tk_a";
  };
  const std::string notExecutable = "        Ignored: Not an executable";
  const std::string notMatch = "        Ignored: Not a match.";
  // tk.exe and tk_a.exe are "Not a match." and survive the first pass while tk_b.exe is removed
  // there; the second stage then removes tk.exe and renames tk_a.exe onto it, and the folder is
  // searched through a wildcard path.
  const std::vector<Group> expected = {
      {"\n\nProcess_Post_Update_Requirements(): Starting.",
       "    Digital download partner is: a\n    Looking through files in: " + path("*")},
      {"    File: .", notExecutable},
      {"    File: ..", notExecutable},
      {"    File: tk.exe", looked_at("tk"), notMatch},
      {"    File: tk_a.exe", looked_at("tk_a"), notMatch},
      {"    File: tk_b.exe", looked_at("tk_b"),
       "        Removing (Not matching DD exe):\n            " + path("tk_b.exe")},
      {"\n\nProcessing digital download executables.",
       "    Removing (prior to renaming):\n        " + path("tk.exe"),
       "    Renaming:\n        " + path("tk_a.exe") + "\n    to:\n        " + path("tk.exe"),
       "Finished processing digital download executables.\n\n",
       "Process_Post_Update_Requirements(): Finished.\n\n"},
  };
  EXPECT_EQ(groups, expected);
}

}  // namespace
}  // namespace mendkit::test
