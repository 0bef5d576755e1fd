// The third-party libraries as each target links them: a zstd round trip,
// XXH3-128 against fixed values, and suffix arrays from libdivsufsort.
#include <divsufsort.h>
#include <xxhash.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

std::string generated_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

// The header and the library linked with it must be the same release.
TEST(ThirdParty, ZstdRoundTripAndDamagedFrame) {
  EXPECT_EQ(ZSTD_versionNumber(), static_cast<unsigned>(ZSTD_VERSION_NUMBER));
  std::string original;
  for (int i = 0; i < 2000; ++i) original += "block " + std::to_string(i % 97) + " of the payload\n";

  std::string frame(ZSTD_compressBound(original.size()), '\0');
  const std::size_t frame_size =
      ZSTD_compress(frame.data(), frame.size(), original.data(), original.size(), 19);
  ASSERT_FALSE(ZSTD_isError(frame_size)) << ZSTD_getErrorName(frame_size);
  EXPECT_LT(frame_size, original.size() / 10);
  EXPECT_EQ(ZSTD_getFrameContentSize(frame.data(), frame_size), original.size());

  std::string restored(original.size(), '\0');
  EXPECT_EQ(ZSTD_decompress(restored.data(), restored.size(), frame.data(), frame_size),
            original.size());
  EXPECT_EQ(restored, original);
  EXPECT_TRUE(ZSTD_isError(ZSTD_decompress(restored.data(), restored.size(), frame.data(),
                                           frame_size - 1)));
}

// Fixed values (those of Debian's libxxhash) for inputs that take each of
// XXH3's paths: empty, short, middle and the long, vectorised one.
TEST(ThirdParty, Xxh3_128MatchesKnownValues) {
  const struct {
    std::string input;
    std::uint64_t high, low;
  } cases[] = {
      {"", 0x99aa06d3014798d8, 0x6001c324468d497f},
      {"abc", 0x06b05ab6733a6185, 0x78af5f94892f3950},
      {"The quick brown fox jumps over the lazy dog", 0xddd650205ca3e7fa, 0x24a1cc2e3a8a7651},
      {generated_bytes(1000), 0x7ac94ab87e8da91b, 0xc1feaf92aada9032},
  };
  for (const auto& c : cases) {
    const XXH128_hash_t hash = XXH3_128bits(c.input.data(), c.input.size());
    EXPECT_EQ(hash.high64, c.high) << c.input.size() << " bytes";
    EXPECT_EQ(hash.low64, c.low) << c.input.size() << " bytes";
  }
}

// Each suffix array against the suffixes sorted one by one.
TEST(ThirdParty, DivsufsortSortsEverySuffix) {
  for (const std::string& text : {std::string("banana"), std::string("mississippi"),
                                  generated_bytes(3000)}) {
    std::vector<saidx_t> array(text.size());
    ASSERT_EQ(divsufsort(reinterpret_cast<const sauchar_t*>(text.data()), array.data(),
                         static_cast<saidx_t>(text.size())),
              0);
    std::vector<saidx_t> expected(text.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::sort(expected.begin(), expected.end(), [&](saidx_t a, saidx_t b) {
      return text.compare(a, std::string::npos, text, b, std::string::npos) < 0;
    });
    EXPECT_EQ(array, expected) << text.size() << " bytes";
  }
  const std::vector<saidx_t> banana{5, 3, 1, 0, 4, 2};
  std::vector<saidx_t> array(6);
  divsufsort(reinterpret_cast<const sauchar_t*>("banana"), array.data(), 6);
  EXPECT_EQ(array, banana);
}

}  // namespace
