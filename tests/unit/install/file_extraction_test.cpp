// Extracting one file: progress texts, folders made on the way, replacing a
// protected or held target, and no temporary file left either way.
#include <filesystem>

#include "core/reporting.h"
#include "platform/file.h"
#include "unit/install/install_fixture.h"

namespace mendkit::test {
namespace {

namespace fs = std::filesystem;

// Every test here starts from InstallTest's constructor: an empty installation folder, the old
// record and no reports.
class FileExtractionTest : public InstallTest {};

TEST_F(FileExtractionTest, ProgressShowsTheShareOfBlocksWrittenBefore) {
  // Each case pairs a file's data blocks with the percentage shown for each block, i * 100 / n for
  // block i of n counted from zero. For three blocks that gives 0, 100 / 3 = 33 and 200 / 3 = 66.
  // With no blocks, only the line without a percentage appears.
  const std::vector<std::pair<std::vector<std::string>, std::vector<int>>> cases = {
      {{}, {}}, {{"a"}, {0}}, {{"a", "bc", "d"}, {0, 33, 66}}};
  for (const auto& [blocks, percentages] : cases) {
    SCOPED_TRACE(blocks.size());
    // Empties the folder and the reports, so each case's status lines are compared on their own.
    reset({});
    ASSERT_EQ(install(payload_bytes({{"\\x.bin", blocks}})), "Completed - 1 file updated.");
    std::vector<Report> expected = {
        {Report::Kind::statusLines, "Total files to be updated 1", "Updating file 1: \\x.bin"}};
    std::string content;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      content += blocks[i];
      expected.push_back({Report::Kind::statusLines, "Total files to be updated 1",
                          "Updating file 1: \\x.bin (" + std::to_string(percentages[i]) + "%)"});
    }
    EXPECT_EQ(reporter.of_kind(Report::Kind::statusLines), expected);
    // The whole tree holds only x.bin, with the blocks joined (an empty file when there are none),
    // which shows that no temporary file is left.
    EXPECT_EQ(tree_of(folder), (Tree{{"x.bin", content}}));
  }
}

TEST_F(FileExtractionTest, ProtectedTargetIsReplacedAndMadeWritable) {
  // Each read-only mode must end with only the owner write bit added: 0444 becomes 0644 and 0555
  // becomes 0755.
  const std::pair<fs::perms, fs::perms> cases[] = {{fs::perms(0444), fs::perms(0644)},
                                                    {fs::perms(0555), fs::perms(0755)}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(static_cast<int>(before));
    reset({{"tk.exe", "old"}});
    fs::permissions(path("tk.exe"), before);
    // Checks that the setup really removed the write bit; otherwise the test would pass without a
    // protected target.
    ASSERT_EQ(fs::status(path("tk.exe")).permissions() & fs::perms::owner_write, fs::perms::none);
    ASSERT_EQ(install(payload_bytes({{"\\tk.exe", {"new"}}})), "Completed - 1 file updated.");
    EXPECT_EQ(tree_of(folder), (Tree{{"tk.exe", "new"}}));
    const fs::perms now = fs::status(path("tk.exe")).permissions();
#ifdef _WIN32
    EXPECT_NE(now & fs::perms::owner_write, fs::perms::none);  // no read-only attribute
#else
    EXPECT_EQ(now, after);
#endif
  }
}

// A payload that names one file twice: the second content wins, also where
// the first is still held by its flush.
TEST_F(FileExtractionTest, AFileNamedTwiceEndsWithItsLastContent) {
  ASSERT_EQ(install(payload_bytes({{"\\twice.txt", {"one"}}, {"\\twice.txt", {"two"}}})),
            "Completed - 2 files updated.");
  // Both entries count in the final text, yet a single file with the second content remains.
  EXPECT_EQ(tree_of(folder), (Tree{{"twice.txt", "two"}}));
}

TEST_F(FileExtractionTest, MissingFoldersAreMadeOnce) {
  ASSERT_EQ(install(payload_bytes({{"\\a\\b\\c.txt", {"c"}}, {"\\a\\b\\d.txt", {"d"}}})),
            "Completed - 2 files updated.");
  EXPECT_EQ(tree_of(folder), (Tree{{"a", "<folder>"},
                                   {"a/b", "<folder>"},
                                   {"a/b/c.txt", "c"},
                                   {"a/b/d.txt", "d"}}));
  std::vector<std::string> creating;
  for (const auto& record : debug_records()) {
    if (record.find("Creating folder") != std::string::npos) creating.push_back(record);
  }
  // Only one creation is logged although both a and a/b were missing. The line names the deepest
  // folder, and the second file finds that folder already there.
  EXPECT_EQ(creating, std::vector<std::string>{"   Creating folder: " + path("a/b")});
  // The third debug record is the first extraction: its number out of the total, the name as
  // stored, then the native target.
  EXPECT_EQ(debug_records().at(2),
            "    Extracting file (1/2): \\a\\b\\c.txt\n        to: " + path("a/b/c.txt"));
}

TEST_F(FileExtractionTest, HeldTargetIsRefusedAndKeepsItsContent) {
  reset({{"tk.exe", "old"}});
  platform::File holder;
  platform::ErrorCode error = 0;
  ASSERT_EQ(error = holder.open(path("tk.exe"), platform::kReadExclusive), platform::error::kSuccess);
  // The final text has no dash before the path; the box text below has one.
  EXPECT_EQ(install(payload_bytes({{"\\tk.exe", {"new"}}})),
            "Error creating update file " + path("tk.exe"));
  EXPECT_EQ(reporter.of_kind(Report::Kind::messageBox),
            (std::vector<Report>{
                {Report::Kind::messageBox,
                 format_system_error("Error creating update file - " + path("tk.exe"),
                                     platform::error::kSharingViolation),
                 message_caption(settings)}}));
  // Released before tree_of, which has to read the file that the exclusive open could keep it from
  // reading.
  holder.close();
  EXPECT_EQ(tree_of(folder), (Tree{{"tk.exe", "old"}}));
  // The refused run leaves the record's old version and path.
  EXPECT_EQ(record(), old_record());
}

}  // namespace
}  // namespace mendkit::test
