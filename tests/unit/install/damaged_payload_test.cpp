// A damaged or hostile payload is refused before anything is written: no
// file of the installation changes and the record keeps the old version.
#include <functional>

#include "unit/install/install_fixture.h"

namespace mendkit::test {
namespace {

using Damage = std::function<std::string(const std::string&)>;

// Blocks of the intact payload: 0-5 header, 6 file count, 7-9 the record of
// \old.txt (name, count, one data block), 10-14 that of \b\two.txt.
const std::vector<PayloadFile> kFiles = {{"\\old.txt", {"new content"}},
                                         {"\\b\\two.txt", {"one", "two", "three"}}};

// Truncates the payload "into" bytes past the start of the given block, so a cut can land inside a
// length field or inside the content.
Damage cut_inside(std::size_t block, std::size_t into) {
  return [=](const std::string& p) { return p.substr(0, block_starts(p).at(block) + into); };
}
// Replaces one block's content, here with a short count or a name the installer must reject.
Damage replace_block(std::size_t block, std::string content) {
  return [=](const std::string& p) { return with_block(p, block, content); };
}
// Rewrites only a block's length field and leaves its bytes, so a huge length claims more data
// than the payload holds.
Damage set_length(std::size_t block, std::uint32_t length) {
  return [=](const std::string& p) { return with_length(p, block, length); };
}

// Pairs a damage with the exact text the run must end with, and records whether the fault comes
// after the file count, which decides the expected log.
struct DamageCase {
  std::string what;
  Damage damage;
  std::string text;
  bool afterCount;  // the fault lies in a file record, past the file count
};

class DamagedPayloadTest : public InstallTest {};

TEST_F(DamagedPayloadTest, UpdatesNothingAndNamesTheFault) {
  const std::string header = "read_patch_data(): Error reading patch information details";
  const std::string count = "Error reading total file count";
  // A fault in the second record's block count names the file by its full path in the folder.
  const std::string twoCount = "Error reading file block\nFile = " + path("b/two.txt");
  std::vector<DamageCase> cases = {
      {"file count's length cut", cut_inside(6, 2), count, false},
      {"file count cut", cut_inside(6, 5), count, false},
      {"file count of 2 bytes", replace_block(6, std::string("\2\0", 2)), count, false},
      {"first name cut", cut_inside(7, 6), "Error reading file name from file 0", true},
      {"second record missing", cut_inside(10, 0), "Error reading file name from file 1", true},
      {"name longer than the file", set_length(10, 0x7fffffff),
       "Error reading file name from file 1", true},
      {"block count cut", cut_inside(11, 5), twoCount, true},
      {"block count of 2 bytes", replace_block(11, std::string("\3\0", 2)), twoCount, true},
      {"data block cut", cut_inside(13, 5), "Error reading file block 1", true},
      {"data block longer than the file", set_length(12, 0x7fffffff),
       "Error reading file block 1", true},
  };
  // Cuts five bytes into each of the six header blocks; every such cut reports the same header
  // error.
  for (std::size_t block = 0; block < 6; ++block) {
    cases.push_back({"header block " + std::to_string(block + 1) + " cut",
                     cut_inside(block, 5), header, false});
  }
  // Each of these names is written into block 10, the name of the second record, and is refused
  // with index 1 and the name itself.
  std::vector<std::string> refused = {"a.txt", R"(\a\..\b)", R"(\.\a)", R"(\\server\x)",
                                      R"(\C:\x)", R"(\a:b)", R"(\a\\b)"};
#ifdef _WIN32
  // Device names and trailing dots or spaces are refused only on Windows.
  refused.insert(refused.end(), {R"(\CON)", R"(\nul.txt)", R"(\a.)", R"(\a )"});
#endif
  for (const auto& name : refused) {
    cases.push_back({"name " + name, replace_block(10, name + '\0'),
                     "Invalid update file name 1: " + name, true});
  }

  // Each case starts from one old file; afterwards that file, its content and the version record
  // must all be as they were.
  for (const auto& [what, damage, text, afterCount] : cases) {
    SCOPED_TRACE(what);
    reset({{"old.txt", "old content"}});
    EXPECT_EQ(install(damage(payload_bytes(kFiles))), text);
    EXPECT_EQ(tree_of(folder), (Tree{{"old.txt", "old content"}}));
    EXPECT_EQ(record(), old_record());
    std::vector<std::string> log = {"Installing update..."};
    // Once the count has been read, the log also shows the total, the failure and the skipped
    // post-update step, and no status lines are reported; before that point, only the first log
    // line appears.
    if (afterCount) {
      log.insert(log.end(), {"Total number files to update: 2", "        Failure: " + text,
                             "    Did not call Process_Post_Update_Requirements() because an "
                             "error was encountered."});
      EXPECT_TRUE(reporter.of_kind(Report::Kind::statusLines).empty());
    }
    EXPECT_EQ(debug_records(), log);
    // No case raises a message box: the fault shows only in the final text and the log.
    EXPECT_TRUE(reporter.of_kind(Report::Kind::messageBox).empty());
  }
}

// Whatever follows the last record (a signature, say) is not looked at.
TEST_F(DamagedPayloadTest, BytesAfterTheLastRecordAreIgnored) {
  // The 0x7fffffff length here would be damage inside a record, yet the run completes, because
  // nothing past the counted records is read.
  EXPECT_EQ(install(payload_bytes(kFiles) + "\xff\xff\xff\x7fsignature"),
            "Completed - 2 files updated.");
  EXPECT_EQ(tree_of(folder), (Tree{{"old.txt", "new content"},
                                   {"b", "<folder>"},
                                   {"b/two.txt", "onetwothree"}}));
}

}  // namespace
}  // namespace mendkit::test
