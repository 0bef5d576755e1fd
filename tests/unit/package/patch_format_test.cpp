// The payload format: the worked example both ways, block rules, count blocks.
#include "package/patch_format.h"

#include <gtest/gtest.h>

#include "support/allocation_probe.h"
#include "support/temp_dir.h"

namespace mendkit {
namespace {

// Takes ints so byte tables can mix characters and values such as 0xC3 without narrowing errors.
std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// An entry record is a name text block followed by a count block; both must succeed.
bool read_entry(ByteSource& source, PatchFileEntry& entry) {
  return read_text_block(source, entry.name) && read_count_block(source, entry.blockCount);
}

// The six header fields in the order they are written and read.
PatchHeader demo_header() {
  return {"9.1.0", "9.1.0", "Demo App", "DA", "da.exe", "9"};
}

// 91 bytes in all; every block is a four-byte little-endian length and then that many bytes, and a
// text block's length includes its closing zero.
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

// Builds the same bytes through the writers; block_count_for(3) gives one block for the three data
// bytes.
std::vector<std::uint8_t> write_worked_example() {
  MemorySink sink;
  write_patch_header(sink, demo_header());
  write_count_block(sink, 1);
  write_text_block(sink, "\\a.txt");
  write_count_block(sink, block_count_for(3));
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
  // Returns how many header fields were read, so a complete header gives kFieldCount.
  ASSERT_EQ(read_patch_header_fields(source, header), PatchHeader::kFieldCount);
  EXPECT_EQ(header.updateVersion, "9.1.0");
  EXPECT_EQ(header.applicationPatchVersion, "9.1.0");
  EXPECT_EQ(header.applicationLongName, "Demo App");
  EXPECT_EQ(header.applicationShortName, "DA");
  EXPECT_EQ(header.applicationExe, "da.exe");
  EXPECT_EQ(header.minimumMajorVersion, "9");

  std::uint32_t fileCount = 0;
  ASSERT_TRUE(read_count_block(source, fileCount));
  EXPECT_EQ(fileCount, 1u);
  PatchFileEntry entry;
  ASSERT_TRUE(read_entry(source, entry));
  EXPECT_EQ(entry.name, "\\a.txt");
  EXPECT_EQ(entry.blockCount, 1u);
  std::vector<std::uint8_t> data;
  std::uint32_t length = 0;
  ASSERT_TRUE(read_block(source, data, length));
  EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
  // Nothing may be left after the single data block.
  EXPECT_EQ(source.remaining(), 0u);
}

TEST(PatchFormat, ReadsThroughAnOpenFileFromItsOffset) {
  test::TempDir dir;
  const std::string path = dir.file("patch.bin");
  const std::string image = "MZ program image";
  test::write_file(path, image + std::string(kWorkedExample.begin(), kWorkedExample.end()));

  platform::File file;
  ASSERT_EQ(file.open(path, platform::kReadSharedWithReaders), platform::error::kSuccess);
  // FileSource reads from the file's current position, so the seek past the 16-byte image must
  // come first.
  file.seek(static_cast<std::int64_t>(image.size()), platform::SeekFrom::begin);
  FileSource source(file);
  PatchHeader header;
  EXPECT_EQ(read_patch_header_fields(source, header), PatchHeader::kFieldCount);
  EXPECT_EQ(header.applicationLongName, "Demo App");
  std::uint32_t fileCount = 0;
  EXPECT_TRUE(read_count_block(source, fileCount));
  EXPECT_EQ(fileCount, 1u);
  // 65 bytes are used: 57 for the six header blocks and 8 for the count block, leaving the 26
  // bytes of the entry.
  EXPECT_EQ(source.remaining(), 91u - 65u);
}

TEST(PatchFormat, HeaderCutShortKeepsTheFieldsBeforeAndLeavesTheRest) {
  // The payload ends inside block 3: fields 1 and 2 are read, 3 to 6 untouched.
  std::vector<std::uint8_t> cut(kWorkedExample.begin(), kWorkedExample.begin() + 25);
  MemorySource source(cut);
  // Preset values show which fields the cut read leaves untouched.
  PatchHeader header{"old1", "old2", "old3", "old4", "old5", "old6"};
  EXPECT_EQ(read_patch_header_fields(source, header), 2);
  EXPECT_EQ(header.updateVersion, "9.1.0");
  EXPECT_EQ(header.applicationPatchVersion, "9.1.0");
  EXPECT_EQ(header.applicationLongName, "old3");
  EXPECT_EQ(header.minimumMajorVersion, "old6");
}

// The count is the size divided by 10000 rounded up, and zero for an empty file.
TEST(PatchFormat, BlockCountsSplitFilesInBlocksOfTenThousand) {
  EXPECT_EQ(block_count_for(0), 0u);
  EXPECT_EQ(block_count_for(1), 1u);
  EXPECT_EQ(block_count_for(9999), 1u);
  EXPECT_EQ(block_count_for(10000), 1u);
  EXPECT_EQ(block_count_for(10001), 2u);
  EXPECT_EQ(block_count_for(20000), 2u);
  EXPECT_EQ(block_count_for(25000), 3u);
}

// A count block is read from its first four bytes, little-endian; a longer block's extra bytes are
// skipped, while a length under four, a length past the end or a cut length field fails.
TEST(PatchFormat, CountBlocksTakeTheirFirstFourBytes) {
  const struct {
    std::vector<std::uint8_t> bytes;
    bool read;
    std::uint32_t count;
    std::uint64_t left;  // bytes after the block
  } cases[] = {
      {bytes_of({4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 9}), true, 0x12345678, 1},
      {bytes_of({6, 0, 0, 0, 2, 0, 0, 0, 0xEE, 0xEE, 9}), true, 2, 1},  // longer: rest skipped
      {bytes_of({3, 0, 0, 0, 2, 0, 0}), false, 0, 0},                   // shorter than four
      {bytes_of({8, 0, 0, 0, 2, 0, 0, 0, 0xEE}), false, 0, 0},          // cut by the end
      {bytes_of({4, 0, 0}), false, 0, 0},                               // no whole length
  };
  for (const auto& c : cases) {
    MemorySource source(c.bytes);
    std::uint32_t count = 0;
    EXPECT_EQ(read_count_block(source, count), c.read) << c.bytes.size();
    if (!c.read) continue;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(source.remaining(), c.left);
  }
  // An empty file's entry has zero blocks and no data blocks follow it.
  MemorySink sink;
  write_text_block(sink, "\\sub\\empty.dat");
  write_count_block(sink, block_count_for(0));
  MemorySource source(sink.bytes());
  PatchFileEntry entry;
  ASSERT_TRUE(read_entry(source, entry));
  EXPECT_EQ(entry.name, "\\sub\\empty.dat");
  EXPECT_EQ(entry.blockCount, 0u);
}

// The length counts bytes plus the closing zero, so "" has length 1 and the two-byte é makes
// "café" 6; block_text stops at the first zero or at the end.
TEST(PatchFormat, TextBlocksCarryTheirZeroAndCountBytesNotCharacters) {
  MemorySink sink;
  write_text_block(sink, "");
  write_text_block(sink, "caf\xC3\xA9");  // five bytes, four characters
  EXPECT_EQ(sink.bytes(),
            bytes_of({1, 0, 0, 0, 0, 6, 0, 0, 0, 'c', 'a', 'f', 0xC3, 0xA9, 0}));
  EXPECT_EQ(block_text(bytes_of({'a', 'b', 0, 'c', 0})), "ab");
  EXPECT_EQ(block_text(bytes_of({'a', 'b', 'c'})), "abc");
}

// Both a cut length field and a cut block fail and leave the buffer empty rather than holding old
// bytes.
TEST(PatchFormat, ShortBlocksFailAndReleaseTheBuffer) {
  for (const auto& bytes : {bytes_of({4, 0, 0}), bytes_of({5, 0, 0, 0, 'a', 'b'})}) {
    MemorySource source(bytes);
    std::vector<std::uint8_t> buffer{1, 2, 3};
    std::uint32_t length = 0;
    EXPECT_FALSE(read_block(source, buffer, length));
    EXPECT_TRUE(buffer.empty());
  }
  // A zero-length block succeeds, sets length to 0 and clears the buffer.
  MemorySource empty(bytes_of({0, 0, 0, 0}));
  std::vector<std::uint8_t> buffer{9};
  std::uint32_t length = 7;
  ASSERT_TRUE(read_block(empty, buffer, length));
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(buffer.empty());
}

// A length near 4 GiB with three bytes left must fail before a buffer of that size is requested;
// the probe allows no allocation of 1024 bytes or more.
TEST(PatchFormat, HugeLengthFailsWithoutAllocatingIt) {
  MemorySource source(bytes_of({0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}));
  std::vector<std::uint8_t> buffer;
  std::uint32_t length = 0;
  test::AllocationProbe probe;
  EXPECT_FALSE(read_block(source, buffer, length));
  EXPECT_LT(probe.largest(), 1024u);
}

}  // namespace
}  // namespace mendkit
