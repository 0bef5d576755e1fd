// Checks the built programs themselves: each must carry the data-offset
// marker as compiled, exactly once, so that the packer stamps the right
// place and an unstamped program starts as a packer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package/data_offset_marker.h"

namespace {

std::vector<std::string> artifactPaths;

std::size_t count_occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

class BuiltProgram : public testing::TestWithParam<std::string> {};

TEST_P(BuiltProgram, CarriesTheUnstampedMarkerExactlyOnce) {
  std::ifstream in(GetParam(), std::ios::binary);
  ASSERT_TRUE(in) << "missing program " << GetParam();
  const std::string image{std::istreambuf_iterator<char>(in), {}};
  const std::string marker = mendkit::image_data_offset_marker();
  EXPECT_EQ(count_occurrences(image, marker), 1u) << GetParam();
  const auto at = image.find(marker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(image[at + marker.size()], '\0') << "the marker text is zero-terminated";
  EXPECT_TRUE(mendkit::marker_selects_packer(image.substr(at, marker.size())));
  std::int32_t cache = 0;
  EXPECT_EQ(mendkit::patch_data_offset(image.substr(at, marker.size()), cache), 0u);
  // The capability list follows the marker: this packer gives the program
  // compressed payloads, and no packer of the zlib generation does.
  const std::vector<std::uint8_t> bytes(image.begin(), image.end());
  EXPECT_TRUE(mendkit::image_can_read(bytes, marker, mendkit::kStreamPayloadCapability));
  EXPECT_EQ(image.find(marker + '\0' + "reads zlib data blocks"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, BuiltProgram, testing::ValuesIn(artifactPaths));

}  // namespace

int main(int argc, char** argv) {
  // Parameterised tests are registered by InitGoogleTest, so the program
  // paths (every argument that is not a test flag) are taken first.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--", 0) != 0) artifactPaths.push_back(argv[i]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
