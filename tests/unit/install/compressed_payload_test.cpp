// Payloads with compressed data blocks: installed byte for byte, and every
// kind of damage to a block refused before anything is written.
#include <functional>
#include <random>

#include "package/block_codec.h"
#include "package/patch_format.h"
#include "unit/install/install_fixture.h"

namespace mendkit::test {
namespace {

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::string text_bytes(std::size_t size, unsigned seed) {
  std::string text;
  for (unsigned line = seed; text.size() < size; ++line) {
    text += "line " + std::to_string(line * 7919 % 1000) + " of the update\n";
  }
  return text.substr(0, size);
}

std::string zlib_of(const std::string& data, const std::string& dictionary = {}) {
  BlockDeflater deflater(6);
  std::vector<std::uint8_t> out;
  const auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  // A block that does not shrink is no use to a test that wants one stored.
  EXPECT_TRUE(deflater.compress(bytes(data), bytes(dictionary), out));
  return {out.begin(), out.end()};
}

// Blocks: 0-5 header, 6 file count; \text.txt 7-11 (three compressed
// blocks); \noise.bin 12-15 (two raw); \mix\m.bin 16-19 (raw, then the same
// bytes compressed against it as dictionary); \half.txt 20-23 (compressed,
// then raw); \empty.txt 24-25.
const std::string kText = text_bytes(21234, 1);
const std::string kNoise = random_bytes(10005, 2);
const std::vector<PayloadFile> kFiles = {
    {"\\text.txt", {kText.substr(0, 10000), kText.substr(10000, 10000), kText.substr(20000)}},
    {"\\noise.bin", {kNoise.substr(0, 10000), kNoise.substr(10000)}},
    {"\\mix\\m.bin", {kNoise.substr(0, 10000), kNoise.substr(0, 10000)}},
    {"\\half.txt", {kText.substr(0, 10000), kNoise.substr(0, 5)}},
    {"\\empty.txt", {}},
};
const Tree kInstalled = {{"text.txt", kText},
                         {"noise.bin", kNoise},
                         {"mix", "<folder>"},
                         {"mix/m.bin", kNoise.substr(0, 10000) + kNoise.substr(0, 10000)},
                         {"half.txt", kText.substr(0, 10000) + kNoise.substr(0, 5)},
                         {"empty.txt", ""}};

// The payload the packer writes for kFiles: each block compressed with the
// block before as dictionary where that makes it smaller.
std::string store_compressed(const std::string& payload, std::size_t block,
                             const std::string& stored) {
  return with_length(with_block(payload, block, stored), block,
                     static_cast<std::uint32_t>(stored.size()) | kCompressedBlockFlag);
}

std::string compressed_payload() {
  std::string payload = payload_bytes(kFiles);
  std::size_t block = 7;
  for (const auto& file : kFiles) {
    block += 2;
    for (std::size_t i = 0; i < file.blocks.size(); ++i, ++block) {
      const bool raw = file.name == "\\noise.bin" || (file.name == "\\mix\\m.bin" && i == 0) ||
                       (file.name == "\\half.txt" && i == 1);
      if (raw) continue;
      payload = store_compressed(payload, block,
                                 zlib_of(file.blocks[i], i ? file.blocks[i - 1] : ""));
    }
  }
  return payload;
}

using Damage = std::function<std::string(const std::string&)>;

std::uint32_t field_of(const std::string& payload, std::size_t block) {
  return get_le32(
      reinterpret_cast<const std::uint8_t*>(payload.data() + block_starts(payload).at(block)));
}

Damage flip(std::size_t block, std::size_t byte, unsigned char bit) {
  return [=](std::string p) {
    p[block_starts(p).at(block) + byte] ^= static_cast<char>(bit);
    return p;
  };
}
Damage cut_inside(std::size_t block, std::size_t into) {
  return [=](const std::string& p) { return p.substr(0, block_starts(p).at(block) + into); };
}
Damage flip_last_byte(std::size_t block) {
  return [=](std::string p) {
    p[block_starts(p).at(block + 1) - 1] ^= 0x01;
    return p;
  };
}
Damage stored(std::size_t block, std::string content) {
  return [=](const std::string& p) { return store_compressed(p, block, content); };
}
Damage set_length(std::size_t block, std::uint32_t length) {
  return [=](const std::string& p) { return with_length(p, block, length); };
}

class CompressedPayloadTest : public InstallTest {};

TEST_F(CompressedPayloadTest, InstallsEveryFileByteForByte) {
  const std::string payload = compressed_payload();
  for (const std::size_t block : {9, 10, 11, 19, 22}) {
    EXPECT_NE(field_of(payload, block) & kCompressedBlockFlag, 0u) << block;
  }
  EXPECT_LT(payload.size(), payload_bytes(kFiles).size() - 25000);
  reset({{"text.txt", "old"}});
  EXPECT_EQ(install(payload), "Completed - 5 files updated.");
  EXPECT_EQ(tree_of(folder), kInstalled);
  EXPECT_EQ(record(), std::make_pair(std::string("9.1.0"), folder));
}

TEST_F(CompressedPayloadTest, DamagedBlocksUpdateNothing) {
  const std::string text = "Error reading file block 0", noise = "Error reading file block 1",
                    mix = "Error reading file block 2", half = "Error reading file block 3";
  const struct {
    const char* what;
    Damage damage;
    std::string text;
  } cases[] = {
      {"a bit of compressed data flipped", flip(10, 40, 0x10), text},
      {"a compressed block's checksum flipped", flip_last_byte(11), text},
      {"the flag of a compressed block cleared", flip(22, 3, 0x80), half},
      {"the flag set on a raw block", flip(18, 3, 0x80), mix},
      {"a length past the end", set_length(10, 0x7ffffff0 | kCompressedBlockFlag), text},
      {"a block inflating to 10001 bytes", stored(14, zlib_of(std::string(10001, 'a'))), noise},
      {"a block but the last inflating to 9999", stored(14, zlib_of(std::string(9999, 'a'))),
       noise},
      {"a last block inflating to 10001 bytes", stored(15, zlib_of(std::string(10001, 'a'))),
       noise},
      {"a compressed block against a changed dictionary", flip(18, 100, 0x01), mix},
      {"cut inside a compressed block", cut_inside(10, 20), text},
  };
  for (const auto& [what, damage, expected] : cases) {
    SCOPED_TRACE(what);
    reset({{"text.txt", "old"}});
    EXPECT_EQ(install(damage(compressed_payload())), expected);
    EXPECT_EQ(result.outcome, InstallOutcome::payloadDamaged);
    EXPECT_EQ(tree_of(folder), (Tree{{"text.txt", "old"}}));
    EXPECT_EQ(record(), old_record());
  }
}

}  // namespace
}  // namespace mendkit::test
