/*
 * Tests the marker text in a patch executable's image that records where its payload starts. The
 * marker as built begins with a fixed readable prefix and holds no 'z', so it reads as offset 0
 * and selects packer mode. stamp_data_offset overwrites the first occurrence of a given marker
 * text in an image with the prefix, a 'z' and the offset in right-aligned upper-case hex, keeping
 * its length. patch_data_offset reads the offset back through a caller-held cache, and
 * find_marker_text picks the first valid marker out of another program's image.
 */
#include "package/data_offset_marker.h"

#include <gtest/gtest.h>

namespace mendkit {
namespace {

// The marker as built into the program, before any stamp.
const std::string kUnstamped = image_data_offset_marker();

// A zero byte follows the marker, as a C string stored in an image would end.
std::vector<std::uint8_t> image_with(const std::string& before, const std::string& marker,
                                     const std::string& after) {
  const std::string all = before + marker + '\0' + after;
  return {all.begin(), all.end()};
}

std::string text_of(const std::vector<std::uint8_t>& image) {
  return std::string(image.begin(), image.end());
}

TEST(DataOffsetMarker, BuiltFormNeverReadsAsAnOffsetAndSelectsPacker) {
  ASSERT_EQ(kUnstamped.size(), kDataOffsetMarkerLength);
  EXPECT_EQ(kUnstamped.substr(0, 17), "patch update data");
  EXPECT_EQ(kUnstamped.find('z'), std::string::npos);
  EXPECT_NE(kUnstamped, kPackerReferenceText);
  EXPECT_TRUE(marker_selects_packer(kUnstamped));
  std::int32_t cache = 0;
  // The built form reads as no payload, and the cache stays 0 so a later stamped text is still
  // read.
  EXPECT_EQ(patch_data_offset(kUnstamped, cache), 0u);
}

TEST(DataOffsetMarker, StampWritesOffsetRightAlignedInUpperCaseHex) {
  auto image = image_with("MZ header", kUnstamped, "tail");
  const auto before = image;
  // 0x55508 fills five of the eight hex places, so three spaces pad it on the left; the image
  // keeps its size and everything around the marker.
  ASSERT_TRUE(stamp_data_offset(image, kUnstamped, 0x55508));
  EXPECT_EQ(image.size(), before.size());
  EXPECT_EQ(text_of(image), text_of(image_with("MZ header", "patch update dataz   55508", "tail")));

  // The assignment inside the call restores the unstamped copy; offsets with eight hex digits fill
  // every place with no padding.
  ASSERT_TRUE(stamp_data_offset(image = before, kUnstamped, 0x10000000));
  EXPECT_NE(text_of(image).find("patch update dataz10000000"), std::string::npos);
  ASSERT_TRUE(stamp_data_offset(image = before, kUnstamped, 0xABCDEF12));
  EXPECT_NE(text_of(image).find("patch update datazABCDEF12"), std::string::npos);
}

TEST(DataOffsetMarker, StampingAStampedCopyRewritesTheSameMarker) {
  // A patch executable that builds again searches for its own stamped text.
  const std::string stamped = "patch update dataz   55508";
  auto image = image_with("old image", stamped, "old payload");
  // The stamped text given as the search text is found and replaced whole, so an image can be
  // stamped again with a new offset.
  ASSERT_TRUE(stamp_data_offset(image, stamped, 0x6A000));
  EXPECT_EQ(text_of(image), text_of(image_with("old image", "patch update dataz   6A000",
                                               "old payload")));
}

TEST(DataOffsetMarker, OnlyTheFirstOccurrenceIsStamped) {
  auto image = image_with("", kUnstamped, kUnstamped);
  ASSERT_TRUE(stamp_data_offset(image, kUnstamped, 0x100));
  const std::string text = text_of(image);
  EXPECT_EQ(text.find("patch update dataz     100"), 0u);
  // The second copy is untouched, right after the first marker and its zero byte.
  EXPECT_EQ(text.find(kUnstamped), kDataOffsetMarkerLength + 1);
}

TEST(DataOffsetMarker, CopyWithoutTheMarkerFailsUnchanged) {
  // Text that only shares the prefix is not the marker, so the call fails and leaves every byte as
  // it was.
  auto image = image_with("MZ", "patch update data location", "x");
  const auto before = image;
  EXPECT_FALSE(stamp_data_offset(image, kUnstamped, 0x55508));
  EXPECT_EQ(image, before);
}

// A nonzero cache marks the offset as known; the second text has no 'z' and would read as 0, yet
// the cached 0x55508 is returned.
TEST(DataOffsetMarker, ReadsTheStampedOffsetAndCachesIt) {
  std::int32_t cache = 0;
  EXPECT_EQ(patch_data_offset("patch update dataz   55508", cache), 0x55508u);
  EXPECT_EQ(cache, 0x55508);
  // Once known, the cached value stands whatever the text says.
  EXPECT_EQ(patch_data_offset("patch update data 00000000", cache), 0x55508u);
}

TEST(DataOffsetMarker, NoZMeansNoPayloadAndIsNotCached) {
  std::int32_t cache = 0;
  EXPECT_EQ(patch_data_offset("patch update data 00000000", cache), 0u);
  EXPECT_EQ(cache, 0);
  EXPECT_EQ(patch_data_offset("patch update dataz      2A", cache), 0x2Au);
}

// A 'z' with no hex digit after it gives 0xFFFFFFFF, cached as -1, which is the same 32 bits read
// as signed; a text that ends right at the 'z' gives the same.
TEST(DataOffsetMarker, NoHexDigitAfterTheFirstZIsUnreadable) {
  std::int32_t cache = 0;
  EXPECT_EQ(patch_data_offset("patch update dataz  ghijkl", cache), 0xFFFFFFFFu);
  EXPECT_EQ(cache, -1);
  cache = 0;
  EXPECT_EQ(patch_data_offset("patch update dataz", cache), 0xFFFFFFFFu);
}

// Any stamped offset, even 1, and the reference text all start the program as an installer rather
// than the packer.
TEST(DataOffsetMarker, StampedImagesStartAsInstallers) {
  EXPECT_FALSE(marker_selects_packer("patch update dataz   55508"));
  EXPECT_FALSE(marker_selects_packer("patch update dataz       1"));
  EXPECT_FALSE(marker_selects_packer(kPackerReferenceText));
}

// Another program's marker is the first valid one in its image, stamped or
// not; texts that merely begin like a marker are passed over.
TEST(DataOffsetMarker, AnotherProgramsMarkerIsFoundStampedOrNot) {
  const auto image = [](const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  // A 'z' followed by spaces and non-hex letters is passed over for the next marker, and a stamped
  // text one digit short is no marker at all; an empty expected string means nothing was found.
  const struct {
    std::string bytes, expected;
  } cases[] = {
      {"MZ..patch update data 00000000..", "patch update data 00000000"},
      {"MZ..patch update dataz   55508..", "patch update dataz   55508"},
      {"patch update data location.patch update data 00000000", "patch update data 00000000"},
      {"patch update dataz  ghijkl patch update dataz       1", "patch update dataz       1"},
      {"patch update dataz   5550", ""},
      {"no marker at all", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_marker_text(image(c.bytes)), c.expected) << c.bytes;
  }
  EXPECT_EQ(find_marker_text(image(kUnstamped)), kUnstamped);
}

}  // namespace
}  // namespace mendkit
