// What a standard user who can write the installation folder may plant
// there, tried on an elevated install: nothing outside is written or changed.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/reporting.h"
#include "unit/install/install_fixture.h"

namespace mendkit::test {
namespace {

namespace fs = std::filesystem;

// Describes one planted hazard: plant receives the installation folder and a folder outside it,
// payload is what the patch installs, and after lists every entry expected inside the folder when
// the run ends.
struct Attack {
  const char* what;
  std::function<void(const std::string& folder, const std::string& outside)> plant;
  std::vector<PayloadFile> payload;
  InstallOutcome outcome;
  Tree after;  // the installation afterwards; a link shows as "<link>"
};

class AttackTest : public InstallTest {};

TEST_F(AttackTest, NothingOutsideTheInstallationIsWrittenOrChanged) {
  TempDir outside;
  const std::string secret = outside.file("secret");
  // Creates a symbolic link at "at" that points to "to"; the target does not need to exist.
  const auto link = [](const std::string& to, const std::string& at) {
    fs::create_symlink(to, at);
  };
  // Adding the four-byte .mk~ suffix planted in the first case to a 253-byte name would go past
  // 255 bytes, yet the install is still expected to complete.
  const std::string name253(253, 'n');
  const std::vector<Attack> attacks = {
      {"a link at the old temporary name",
       [&](auto& in, auto&) { link(secret, in + "/tk.exe.mk~"); },
       {{"\\tk.exe", {"new"}}}, InstallOutcome::completed,
       {{"tk.exe", "new"}, {"tk.exe.mk~", "<link>"}}},
      {"a dangling link as the target", [&](auto& in, auto& out) { link(out + "/made", in + "/tk.exe"); },
       {{"\\tk.exe", {"new"}}}, InstallOutcome::completed, {{"tk.exe", "new"}}},
      {"a folder that is a link", [&](auto& in, auto& out) { link(out, in + "/data"); },
       {{"\\a.txt", {"a"}}, {"\\data\\x.bin", {"x"}}}, InstallOutcome::targetRefused,
       {{"data", "<link>"}}},
      {"a fifo as the target",
       [&](auto& in, auto&) { ASSERT_EQ(::mkfifo((in + "/tk.exe").c_str(), 0644), 0); },
       {{"\\tk.exe", {"new"}}}, InstallOutcome::targetRefused, {{"tk.exe", "<fifo>"}}},
      {"names that clash with the old temporary name", [](auto&, auto&) {},
       {{"\\a.mk~", {"first"}}, {"\\a", {"second"}}}, InstallOutcome::completed,
       {{"a.mk~", "first"}, {"a", "second"}}},
      {"a name of 253 bytes", [](auto&, auto&) {}, {{"\\" + name253, {"long"}}},
       InstallOutcome::completed, {{name253, "long"}}},
      {"leftovers of an interrupted run",
       [&](auto& in, auto&) {
         // Of the two leftover temporaries, the plain file is expected to be gone afterwards, and
         // the one that is a link is expected to stay in place.
         write_file(in + "/~mk0123456789abcdef.tmp", "left over");
         link(secret, in + "/~mkfedcba9876543210.tmp");
       },
       {{"\\tk.exe", {"new"}}}, InstallOutcome::completed,
       {{"tk.exe", "new"}, {"~mkfedcba9876543210.tmp", "<link>"}}},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.what);
    // Each case starts from an empty installation and a fresh secret with mode 0640, so the later
    // mode check catches any chmod made through a link.
    reset({});
    write_file(secret, "secret");
    ASSERT_EQ(::chmod(secret.c_str(), 0640), 0);
    attack.plant(folder, outside.path().string());
    // The snapshot is taken after planting, so, for example, the target of the dangling link must
    // still not exist afterwards.
    const Tree outsideBefore = tree_of(outside.path().string());
    install(payload_bytes(attack.payload));
    EXPECT_EQ(result.outcome, attack.outcome) << result.finalText;
    Tree after;
    // Walks the folder without following links and records each link, fifo or folder by its kind,
    // and every other file by its content.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string name = entry.path().lexically_relative(folder).generic_string();
      after[name] = entry.is_symlink()     ? "<link>"
                    : entry.is_fifo()      ? "<fifo>"
                    : entry.is_directory() ? "<folder>"
                                           : read_file(entry.path().string());
    }
    EXPECT_EQ(after, attack.after);
    EXPECT_EQ(tree_of(outside.path().string()), outsideBefore);
    struct stat info {};
    ASSERT_EQ(::stat(secret.c_str(), &info), 0);
    // Only the permission bits are compared, and a chmod made through a planted link would change
    // them.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const bool refused = attack.outcome == InstallOutcome::targetRefused;
    const auto boxes = reporter.of_kind(Report::Kind::messageBox);
    // A refusal raises exactly one message box, and both that box and the final text begin with
    // the failing path inside the folder; a completed run raises no box.
    ASSERT_EQ(boxes.size(), refused ? 1u : 0u);
    if (refused) {
      EXPECT_EQ(result.finalText.rfind("Error creating update file " + folder, 0), 0u);
      EXPECT_EQ(boxes[0].first.rfind("Error creating update file - " + folder, 0), 0u);
    }
    // A refused run keeps the old version record, and a completed run records 9.1.0 for this
    // folder.
    EXPECT_EQ(record(), refused ? old_record() : std::make_pair(std::string("9.1.0"), folder));
    // The folder is removed so that nothing planted in this case carries over to the next one.
    fs::remove_all(folder);
  }
}

TEST_F(AttackTest, AReplacedFileKeepsItsOwnerGroupAndMode) {
  // Handing the file to uid 4321 and gid 4322 requires root, so the test is skipped for any other
  // user.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  reset({{"tk.exe", "old"}});
  ASSERT_EQ(::chown(path("tk.exe").c_str(), 4321, 4322), 0);
  // Mode 02750 includes the setgid bit, which must survive the replacement along with the owner
  // and group.
  ASSERT_EQ(::chmod(path("tk.exe").c_str(), 02750), 0);
  ASSERT_EQ(install(payload_bytes({{"\\tk.exe", {"new"}}})), "Completed - 1 file updated.");
  struct stat info {};
  ASSERT_EQ(::stat(path("tk.exe").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
  EXPECT_EQ(info.st_mode & 07777, 02750u);
}

}  // namespace
}  // namespace mendkit::test
