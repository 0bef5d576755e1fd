#include "package/patch_format.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace mendkit {
namespace {

PatchHeader demo_header() {
  return {"9.1.0", "9.1.0", "Demo App", "DA", "da.exe", "9"};
}

const std::vector<std::uint8_t> kWorkedExample = {
    0x06, 0, 0, 0, '9', '.', '1', '.', '0', 0,                          // updateVersion
    0x06, 0, 0, 0, '9', '.', '1', '.', '0', 0,                          // applicationPatchVersion
    0x09, 0, 0, 0, 'D', 'e', 'm', 'o', ' ', 'A', 'p', 'p', 0,           // applicationLongName
    0x03, 0, 0, 0, 'D', 'A', 0,                                         // applicationShortName
    0x07, 0, 0, 0, 'd', 'a', '.', 'e', 'x', 'e', 0,                     // applicationExe
    0x02, 0, 0, 0, '9', 0,                                              // minimumMajorVersion
    0x04, 0, 0, 0, 1, 0, 0, 0,                                          // fileCount
    0x07, 0, 0, 0, '\\', 'a', '.', 't', 'x', 't', 0,                    // name
    0x04, 0, 0, 0, 1, 0, 0, 0,                                          // blockCount
    0x03, 0, 0, 0, 'a', 'b', 'c',                                       // data
};

std::vector<std::uint8_t> write_worked_example() {
  MemorySink sink;
  write_patch_header(sink, demo_header());
  write_file_count(sink, 1);
  write_file_entry(sink, {"\\a.txt", block_count_for(3)});
  write_block(sink, "abc", 3);
  return sink.bytes();
}

TEST(PatchFormat, WorkedExampleIsWrittenByteForByte) {
  const auto bytes = write_worked_example();
  ASSERT_EQ(bytes.size(), 91u);
  EXPECT_EQ(bytes, kWorkedExample);
}

TEST(PatchFormat, WorkedExampleReadsBack) {
  MemorySource source(kWorkedExample);
  PatchHeader header;
  ASSERT_EQ(read_patch_header_fields(source, header), PatchHeader::kFieldCount);
  EXPECT_EQ(header.updateVersion, "9.1.0");
  EXPECT_EQ(header.applicationPatchVersion, "9.1.0");
  EXPECT_EQ(header.applicationLongName, "Demo App");
  EXPECT_EQ(header.applicationShortName, "DA");
  EXPECT_EQ(header.applicationExe, "da.exe");
  EXPECT_EQ(header.minimumMajorVersion, "9");

  std::uint32_t fileCount = 0;
  ASSERT_TRUE(read_file_count(source, fileCount));
  EXPECT_EQ(fileCount, 1u);
  PatchFileEntry entry;
  ASSERT_TRUE(read_file_entry(source, entry));
  EXPECT_EQ(entry.name, "\\a.txt");
  EXPECT_EQ(entry.blockCount, 1u);
  std::vector<std::uint8_t> data;
  std::uint32_t length = 0;
  ASSERT_TRUE(read_block(source, data, length));
  EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
  EXPECT_EQ(source.remaining(), 0u);
}

TEST(PatchFormat, ReadsThroughAnOpenFileFromItsOffset) {
  test::TempDir dir;
  const std::string path = dir.file("patch.bin");
  const std::string image = "MZ program image";
  test::write_file(path, image + std::string(kWorkedExample.begin(), kWorkedExample.end()));

  platform::File file;
  platform::ErrorCode error = 0;
  ASSERT_TRUE(file.open(path, platform::kReadSharedWithReaders, error));
  file.seek(static_cast<std::int64_t>(image.size()), platform::SeekFrom::begin);
  FileSource source(file);
  PatchHeader header;
  EXPECT_EQ(read_patch_header_fields(source, header), PatchHeader::kFieldCount);
  EXPECT_EQ(header.applicationLongName, "Demo App");
  std::uint32_t fileCount = 0;
  EXPECT_TRUE(read_file_count(source, fileCount));
  EXPECT_EQ(fileCount, 1u);
  EXPECT_EQ(source.remaining(), 91u - 65u);
}

TEST(PatchFormat, HeaderCutShortKeepsTheFieldsBeforeAndLeavesTheRest) {
  // The payload ends inside block 3: fields 1 and 2 are read, 3 to 6 untouched.
  std::vector<std::uint8_t> cut(kWorkedExample.begin(), kWorkedExample.begin() + 25);
  MemorySource source(cut);
  PatchHeader header{"old1", "old2", "old3", "old4", "old5", "old6"};
  EXPECT_EQ(read_patch_header_fields(source, header), 2);
  EXPECT_EQ(header.updateVersion, "9.1.0");
  EXPECT_EQ(header.applicationPatchVersion, "9.1.0");
  EXPECT_EQ(header.applicationLongName, "old3");
  EXPECT_EQ(header.minimumMajorVersion, "old6");
}

TEST(PatchFormat, BlockCountsSplitFilesInBlocksOfTenThousand) {
  EXPECT_EQ(block_count_for(0), 0u);
  EXPECT_EQ(block_count_for(1), 1u);
  EXPECT_EQ(block_count_for(9999), 1u);
  EXPECT_EQ(block_count_for(10000), 1u);
  EXPECT_EQ(block_count_for(10001), 2u);
  EXPECT_EQ(block_count_for(20000), 2u);
  EXPECT_EQ(block_count_for(25000), 3u);
}

TEST(PatchFormat, EmptyFileEntryHasNoDataBlock) {
  MemorySink sink;
  write_file_entry(sink, {"\\sub\\empty.dat", block_count_for(0)});
  MemorySource source(sink.bytes());
  PatchFileEntry entry;
  ASSERT_TRUE(read_file_entry(source, entry));
  EXPECT_EQ(entry.name, "\\sub\\empty.dat");
  EXPECT_EQ(entry.blockCount, 0u);
  EXPECT_EQ(source.remaining(), 0u);
}

TEST(PatchFormat, EntryWithoutItsBlockCountFailsToRead) {
  MemorySink sink;
  write_text_block(sink, "\\a.txt");
  MemorySource source(sink.bytes());
  PatchFileEntry entry;
  EXPECT_FALSE(read_file_entry(source, entry));
}

}  // namespace
}  // namespace mendkit
