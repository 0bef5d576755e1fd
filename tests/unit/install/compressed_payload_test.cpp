// Compressed payloads: installed byte for byte; any damage refused before
// anything is written; a packer's fault caught while decoding, every file
// left old or new.
#include <random>

#include "package/patch_format.h"
#include "support/x86_image.h"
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

// Large enough to span several of the decoder's buffers and many blocks;
// the executable is branch filtered, across buffers too.
const std::string kText = text_bytes(2500000, 1);
const std::string kNoise = random_bytes(30005, 2);
const std::string kProgram = x86_image(1500003, 3);
const std::vector<PayloadFile> kFiles = {
    {"\\text.txt", {kText}},
    {"\\game.exe", {kProgram}},
    {"\\noise.bin", {kNoise}},
    {"\\mix\\m.bin", {kNoise.substr(0, 10000), kText.substr(0, 10000)}},
    {"\\empty.txt", {}},
    {"\\last.txt", {"the end"}},
};
const Tree kInstalled = {{"text.txt", kText},
                         {"game.exe", kProgram},
                         {"noise.bin", kNoise},
                         {"mix", "<folder>"},
                         {"mix/m.bin", kNoise.substr(0, 10000) + kText.substr(0, 10000)},
                         {"empty.txt", ""},
                         {"last.txt", "the end"}};
const Tree kOld = {{"text.txt", "old"}, {"last.txt", "old end"}};

// Where each record's count block lies, and its data blocks.
struct RecordAt {
  std::size_t count;
  std::vector<std::size_t> data;
};
std::vector<RecordAt> records_of(const std::string& payload) {
  const std::vector<std::size_t> starts = block_starts(payload);
  std::vector<RecordAt> records;
  for (std::size_t block = PatchHeader::kFieldCount + 1; block + 1 < starts.size();) {
    RecordAt record{starts[block + 1], {}};
    const auto blocks = get_le32(reinterpret_cast<const std::uint8_t*>(payload.data()) +
                                 record.count + 4);
    for (std::uint32_t i = 0; i < blocks; ++i) record.data.push_back(starts.at(block + 2 + i));
    records.push_back(record);
    block += 2 + blocks;
  }
  return records;
}

std::string with_size(std::string payload, std::size_t record, std::uint64_t size) {
  const std::size_t at = records_of(payload).at(record).count + 4 + 8;
  put_le64(reinterpret_cast<std::uint8_t*>(payload.data() + at), size);
  return resealed(std::move(payload));
}

class CompressedPayloadTest : public InstallTest {
 protected:
  // The run refused the payload as damaged and changed nothing.
  void expect_refused(const std::string& payload, const std::string& what) {
    SCOPED_TRACE(what);
    reset(kOld);
    install(payload);
    EXPECT_EQ(result.outcome, InstallOutcome::payloadDamaged) << result.finalText;
    EXPECT_EQ(tree_of(folder), kOld);
    EXPECT_EQ(record(), old_record());
  }
};

TEST_F(CompressedPayloadTest, InstallsEveryFileByteForByte) {
  for (const int level : {1, 12}) {
    SCOPED_TRACE(level);
    const std::string payload = stream_payload_bytes(kFiles, level);
    EXPECT_LT(payload.size(), payload_bytes(kFiles).size() / 10);
    reset(kOld);
    EXPECT_EQ(install(payload), "Completed - 6 files updated.");
    EXPECT_EQ(tree_of(folder), kInstalled);
    EXPECT_EQ(record(), std::make_pair(std::string("9.1.0"), folder));
  }
}

// Every byte is covered: the header, counts, names, length fields, flags,
// sizes, hashes, checksums and stored bytes. A sampled sweep of them.
TEST_F(CompressedPayloadTest, AnyFlippedByteOrCutUpdatesNothing) {
  const std::string payload = stream_payload_bytes(kFiles, 3);
  std::vector<std::size_t> positions = {0, 5, 40};  // inside the header
  for (const std::size_t block : block_starts(payload)) {
    for (std::size_t i = 0; i < 4; ++i) positions.push_back(block + i);  // length fields
  }
  for (const RecordAt& record : records_of(payload)) {
    for (std::size_t i = 0; i < kStreamRecordBlockSize; ++i) positions.push_back(record.count + 4 + i);
  }
  std::mt19937 random(24);
  for (int i = 0; i < 120; ++i) positions.push_back(random() % payload.size());
  for (const std::size_t at : positions) {
    std::string damaged = payload;
    damaged[at] = static_cast<char>(damaged[at] ^ (1 << (at % 8)));
    expect_refused(damaged, "a flip at " + std::to_string(at));
  }
  for (const std::size_t block : block_starts(payload)) {
    if (block > 0) expect_refused(payload.substr(0, block), "cut at " + std::to_string(block));
  }
}

TEST_F(CompressedPayloadTest, ASizeBeyondWhatTheStoredBytesDecodeToIsRefusedFirst) {
  const std::string payload = stream_payload_bytes(kFiles, 3);
  for (const std::uint64_t size : {std::uint64_t{1} << 63, std::uint64_t{10} << 40}) {
    expect_refused(with_size(payload, 2, size), "size " + std::to_string(size));
    EXPECT_EQ(result.finalText, "Error reading file block 2");
    EXPECT_TRUE(reporter.of_kind(Report::Kind::messageBox).empty());  // no space reckoned
  }
}

// Only a faulty packer writes a stream that passes the check and decodes to
// other than its record says: the run ends at that file, the ones before it
// new, it and the ones after it old, the record unwritten.
TEST_F(CompressedPayloadTest, AStreamThatDecodesOtherwiseEndsTheRunWithFilesOldOrNew) {
  const std::string payload = stream_payload_bytes(kFiles, 3);
  const std::uint64_t size = kFiles[5].blocks[0].size();
  for (const std::uint64_t declared : {size - 1, size + 1}) {
    SCOPED_TRACE(declared);
    reset(kOld);
    EXPECT_EQ(install(with_size(payload, 5, declared)), "Error reading file block 5");
    EXPECT_EQ(result.outcome, InstallOutcome::payloadDamaged);
    Tree expected = kInstalled;
    expected["last.txt"] = "old end";
    EXPECT_EQ(tree_of(folder), expected);
    EXPECT_EQ(record(), old_record());
  }
}

}  // namespace
}  // namespace mendkit::test
