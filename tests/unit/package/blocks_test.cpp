/*
 * Tests the length-prefixed block format: each block is a four-byte little-endian length followed
 * by that many bytes, text blocks storing their bytes plus a closing zero and number blocks four
 * value bytes. read_block fills a caller's buffer and reports the length, and leaves the buffer
 * empty whenever it fails; block_text and block_number then interpret the buffer.
 */
#include "package/blocks.h"

#include <gtest/gtest.h>

#include "support/allocation_probe.h"

namespace mendkit {
namespace {

// Each int is truncated to its low byte, so values such as 0xC3 can be written in the list
// directly.
std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// The empty text becomes length 1 holding just its zero, and the five-byte UTF-8 text becomes
// length 6.
TEST(Blocks, TextBlocksCarryTheirZeroAndCountBytesNotCharacters) {
  MemorySink sink;
  write_text_block(sink, "");
  write_text_block(sink, "caf\xC3\xA9");  // five bytes, four characters
  EXPECT_EQ(sink.bytes(),
            bytes_of({1, 0, 0, 0, 0, 6, 0, 0, 0, 'c', 'a', 'f', 0xC3, 0xA9, 0}));
}

TEST(Blocks, NumberBlocksAreFourBytesLittleEndian) {
  MemorySink sink;
  write_number_block(sink, 0x12345678);
  EXPECT_EQ(sink.bytes(), bytes_of({4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
  MemorySource source(sink.bytes());
  std::vector<std::uint8_t> buffer;
  std::uint32_t length = 0, value = 0;
  ASSERT_TRUE(read_block(source, buffer, length));
  ASSERT_TRUE(block_number(buffer, value));
  EXPECT_EQ(value, 0x12345678u);
  // A three-byte buffer is refused rather than read as a short number.
  EXPECT_FALSE(block_number(bytes_of({1, 2, 3}), value));
}

TEST(Blocks, ShortLengthFieldFails) {
  MemorySource source(bytes_of({4, 0, 0}));
  std::vector<std::uint8_t> buffer{1, 2, 3};
  std::uint32_t length = 0;
  EXPECT_FALSE(read_block(source, buffer, length));
  // Whatever the buffer held before is discarded even though no length could be read.
  EXPECT_TRUE(buffer.empty());
}

TEST(Blocks, ShortDataFailsAndReleasesTheBuffer) {
  MemorySource source(bytes_of({5, 0, 0, 0, 'a', 'b'}));
  std::vector<std::uint8_t> buffer;
  std::uint32_t length = 0;
  EXPECT_FALSE(read_block(source, buffer, length));
  EXPECT_TRUE(buffer.empty());
}

// The declared length is close to 4 GiB with three bytes behind it; the probe shows no allocation
// of 1 KiB or more was made, so that length is never reserved.
TEST(Blocks, HugeLengthFailsWithoutAllocatingIt) {
  MemorySource source(bytes_of({0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}));
  std::vector<std::uint8_t> buffer;
  std::uint32_t length = 0;
  test::AllocationProbe probe;
  EXPECT_FALSE(read_block(source, buffer, length));
  EXPECT_LT(probe.largest(), 1024u);
}

// A zero length succeeds, sets length to 0 and clears what the buffer held before.
TEST(Blocks, ZeroLengthBlockReadsAsEmpty) {
  MemorySource source(bytes_of({0, 0, 0, 0}));
  std::vector<std::uint8_t> buffer{9};
  std::uint32_t length = 7;
  ASSERT_TRUE(read_block(source, buffer, length));
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(block_text(buffer), "");
}

// Text ends at the first zero when there is one, otherwise at the end of the buffer.
TEST(Blocks, TextIsTakenUpToItsZeroOrItsLength) {
  EXPECT_EQ(block_text(bytes_of({'a', 'b', 0, 'c', 0})), "ab");
  EXPECT_EQ(block_text(bytes_of({'a', 'b', 'c'})), "abc");
}

}  // namespace
}  // namespace mendkit
