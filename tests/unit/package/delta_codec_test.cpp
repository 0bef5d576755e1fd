// The delta codec: round trips over pairs of files and settings, and
// damaged deltas, which must fail or at worst make a wrong file of the
// declared size without reading outside what they were given.
#include "package/delta_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>

#include "package/delta_bwt.h"
#include "package/delta_format.h"
#include "package/zstd_stream.h"
#include "support/x86_image.h"

namespace mendkit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed seed makes every case repeatable; each generator output is cut to its low byte.
Bytes random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes x86_code(std::size_t size, unsigned seed) {
  const std::string image = test::x86_image(size, seed);
  return Bytes(image.begin(), image.end());
}

// The caller keeps at + erase within the size; the insert goes where the erased bytes were.
Bytes spliced(Bytes bytes, std::size_t at, std::size_t erase, const Bytes& insert) {
  bytes.erase(bytes.begin() + at, bytes.begin() + at + erase);
  bytes.insert(bytes.begin() + at, insert.begin(), insert.end());
  return bytes;
}

// Every few hundred bytes one changed, as a rebuilt program's addresses are.
Bytes sprinkled(Bytes bytes, std::size_t every) {
  // The first change is at every / 2, then every `every` bytes (150, 450, 750 for 300), and the
  // addition wraps within a byte.
  for (std::size_t at = every / 2; at < bytes.size(); at += every) bytes[at] += 3;
  return bytes;
}

// Bytes that refuse and record any read reaching past their end.
class WatchedBytes final : public RandomAccessBytes {
 public:
  explicit WatchedBytes(const Bytes& bytes) : inner_(bytes) {}
  std::uint64_t size() const override { return inner_.size(); }
  // The test compares offset with size first, so size - offset cannot underflow; a read ending
  // exactly at the end passes, and each reach past it is refused and recorded.
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > size() || out.size() > size() - offset) {
      strayed = true;
      return false;
    }
    // Recorded for the checks that no single read of either input exceeds 64 KiB.
    largestRead = std::max<std::uint64_t>(largestRead, out.size());
    return inner_.read_at(offset, out);
  }
  bool strayed = false;
  std::uint64_t largestRead = 0;

 private:
  MemoryBytes inner_;
};

struct Decoded {
  Bytes content;
  // The largest memory figure the decoder reported while this content was read.
  std::uint64_t memory = 0;
};

// The new content a delta makes, read in pieces of `piece` bytes.
Decoded decode(WatchedBytes& stored, WatchedBytes& old, std::uint64_t newSize, std::size_t piece) {
  DeltaDecoder decoder(stored, old, newSize);
  Decoded out;
  Bytes buffer(piece);
  // A read of zero bytes ends the loop; memory is sampled after every read so its peak is kept.
  while (const std::size_t got = decoder.read(buffer)) {
    out.content.insert(out.content.end(), buffer.begin(), buffer.begin() + got);
    out.memory = std::max(out.memory, decoder.memory());
    // Stops a damaged delta that keeps producing output; the caller then sees a size other than
    // the one promised.
    if (out.content.size() > newSize) break;
  }
  return out;
}

// The pairs cover empty sides, identical files, splices, unrelated data, 3 MiB of zeros and sizes
// one below, at and above 65536, each in four settings.
TEST(DeltaCodec, RoundTripsEveryPairInEveryMode) {
  const Bytes code = x86_code(300000, 1);
  const Bytes text = random_bytes(150000, 2);
  struct Pair {
    std::string name;
    Bytes old, now;
  };
  const std::vector<Pair> pairs = {
      {"both empty", {}, {}},
      {"empty old", {}, text},
      {"empty new", text, {}},
      {"identical", text, text},
      {"one byte each", {7}, {9}},
      {"inserted", text, spliced(text, 5000, 0, random_bytes(3000, 3))},
      {"deleted", text, spliced(text, 70000, 20000, {})},
      {"shifted", text, spliced(spliced(text, 10000, 30000, {}), 100000, 0, Bytes(text.begin() + 10000, text.begin() + 40000))},
      {"unrelated", random_bytes(40000, 4), random_bytes(50000, 5)},
      {"x86 code rebuilt", code, sprinkled(spliced(code, 1000, 0, random_bytes(77, 6)), 300)},
      {"zeros", {}, Bytes(std::size_t{3} << 20, 0)},
      {"a piece less one", random_bytes(65535, 7), sprinkled(random_bytes(65535, 7), 1000)},
      {"a piece", random_bytes(65536, 8), sprinkled(random_bytes(65536, 8), 1000)},
      {"a piece and one", random_bytes(65537, 9), sprinkled(random_bytes(65537, 9), 1000)},
      {"two pieces, new longer", random_bytes(131072, 10), spliced(random_bytes(131072, 10), 65530, 0, {1, 2, 3})},
  };
  struct Mode {
    std::string name;
    DeltaSettings settings;
  };
  const std::vector<Mode> modes = {
      {"default", DeltaSettings{}},
      {"suffix array only, level 3", DeltaSettings{.level = 3, .tryPrefix = false}},
      {"windows of 16 KiB", DeltaSettings{.level = 3, .window = 16384, .tryPrefix = false}},
      {"windows of 100001", DeltaSettings{.level = 3, .window = 100001, .tryPrefix = false}},
  };
  std::set<std::uint8_t> methods;
  for (const Pair& pair : pairs) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(pair.name + ", " + mode.name);
      MemoryBytes oldContent(pair.old), newContent(pair.now);
      const Bytes stored = encode_delta(oldContent, newContent, mode.settings);
      // Byte 4 of the stored delta holds the method; at() throws instead of reading past a delta
      // shorter than five bytes.
      methods.insert(stored.at(4));
      // largest_delta_output must never bound the new size below what the pair really produces.
      EXPECT_LE(pair.now.size(), largest_delta_output(stored.size(), pair.old.size()));
      // A 1 MiB piece and an odd 4099-byte piece, so the reads end at varied points inside the
      // decoder's work.
      for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4099}}) {
        // Fresh watchers for each piece size, so strayed and largestRead describe only that
        // decode.
        WatchedBytes storedBytes(stored), old(pair.old);
        const Decoded out = decode(storedBytes, old, pair.now.size(), piece);
        EXPECT_TRUE(out.content == pair.now);
        EXPECT_LE(out.memory, delta_decoder_memory());
        EXPECT_LE(old.largestRead, std::uint64_t{1} << 16);
        EXPECT_LE(storedBytes.largestRead, std::uint64_t{1} << 16);
        EXPECT_FALSE(old.strayed || storedBytes.strayed);
      }
    }
  }
  EXPECT_LE(delta_decoder_memory(), std::uint64_t{64} << 20);
  // Both methods won somewhere, so both decoders ran.
  EXPECT_EQ(methods, (std::set<std::uint8_t>{static_cast<std::uint8_t>(delta::Method::suffix),
                                            static_cast<std::uint8_t>(delta::Method::prefix)}));
}

// Both methods are damaged in every listed way; each decode must either throw DeltaError or give
// exactly the size asked for, and never read outside either input.
TEST(DeltaCodec, DamageFailsOrStaysWithinTheFilesAndTheNewSize) {
  const Bytes old = x86_code(6000, 11);
  const Bytes now = sprinkled(spliced(old, 3000, 10, random_bytes(40, 12)), 200);
  for (const bool tryPrefix : {false, true}) {
    MemoryBytes oldContent(old), newContent(now);
    const Bytes stored = encode_delta(oldContent, newContent, DeltaSettings{.tryPrefix = tryPrefix});
    // Every way the delta can be damaged: cut short anywhere, any byte
    // changed, applied to a file of another size or for another new size.
    std::vector<std::pair<std::string, std::function<void(Bytes&, Bytes&, std::uint64_t&)>>> damages;
    // Every cut length from empty up to one byte short of the whole delta.
    for (std::size_t size = 0; size < stored.size(); ++size) {
      damages.emplace_back("cut to " + std::to_string(size),
                           [size](Bytes& bytes, Bytes&, std::uint64_t&) { bytes.resize(size); });
    }
    for (std::size_t at = 0; at < stored.size(); ++at) {
      // Each byte is changed three ways: its low bit, its high bit, and all eight bits.
      for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
        damages.emplace_back("byte " + std::to_string(at) + " ^ " + std::to_string(flip),
                             [at, flip](Bytes& bytes, Bytes&, std::uint64_t&) { bytes[at] ^= flip; });
      }
    }
    damages.emplace_back("old one byte longer", [](Bytes&, Bytes& o, std::uint64_t&) { o.push_back(0); });
    damages.emplace_back("old one byte shorter", [](Bytes&, Bytes& o, std::uint64_t&) { o.pop_back(); });
    damages.emplace_back("new size + 1", [](Bytes&, Bytes&, std::uint64_t& size) { ++size; });
    damages.emplace_back("new size - 1", [](Bytes&, Bytes&, std::uint64_t& size) { --size; });
    damages.emplace_back("bytes appended", [](Bytes& bytes, Bytes&, std::uint64_t&) { bytes.push_back(0); });
    int caught = 0;
    for (const auto& [name, damage] : damages) {
      SCOPED_TRACE(name + (tryPrefix ? ", prefix" : ", suffix array"));
      // Each damage starts from untouched copies of the delta and the old file.
      Bytes bytes = stored, oldBytes = old;
      std::uint64_t newSize = now.size();
      damage(bytes, oldBytes, newSize);
      WatchedBytes storedBytes(bytes), oldFile(oldBytes);
      try {
        const Decoded out = decode(storedBytes, oldFile, newSize, 4096);
        // zstd cannot see every change to its literals: a wrong file of the
        // promised size, which the record's checksum then refuses.
        EXPECT_EQ(out.content.size(), newSize);
      } catch (const DeltaError&) {
        ++caught;
      }
      EXPECT_FALSE(oldFile.strayed || storedBytes.strayed);
    }
    // Most damage is seen by the decoder itself, all of the structural kinds.
    EXPECT_GT(caught, static_cast<int>(damages.size() * 3 / 4));
  }
}

// Collects a stream encoder's output into a caller's vector, which it holds by reference and which
// must outlive it.
class AppendTo final : public StreamOutput {
 public:
  explicit AppendTo(Bytes& out) : out_(out) {}
  void take(std::span<const std::uint8_t> bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

 private:
  Bytes& out_;
};

// The diff stream's bytes before zstd for these diff bytes or tokens.
Bytes blocks_of(const Bytes& tokens) {
  Bytes blocks;
  delta::put_bwt_blocks(tokens, blocks);
  return blocks;
}

// Zero runs are coded into tokens first and the tokens then into blocks, the reverse of the order
// a decoder undoes them.
Bytes diff_stream(const Bytes& diff) {
  Bytes tokens;
  delta::put_zero_runs(diff, tokens);
  return blocks_of(tokens);
}

// A suffix-array delta of the given streams, as a faulty packer could write it.
Bytes made_delta(const Bytes& control, const Bytes& diff, const Bytes& extra, std::uint64_t oldSize,
                 std::uint64_t newSize) {
  // A stream with no raw bytes gets no zstd frame at all, so its size in the header is 0.
  Bytes streams[3];
  const Bytes* raw[3] = {&control, &diff, &extra};
  for (int i = 0; i < 3; ++i) {
    if (raw[i]->empty()) continue;
    StreamEncoder encoder(StreamSettings{3, delta::kWindowLog, false});
    AppendTo sink(streams[i]);
    encoder.compress(*raw[i], sink);
    encoder.end(sink);
  }
  // The header carries the method, the new and old sizes and the three stream sizes, and the
  // streams follow in the same order: control, diff, extra.
  Bytes stored = delta::write_header(delta::Header{delta::Method::suffix, newSize, oldSize,
                                                   streams[0].size(), streams[1].size(), streams[2].size()});
  for (const Bytes& stream : streams) stored.insert(stored.end(), stream.begin(), stream.end());
  return stored;
}

// Each control entry is three numbers: bytes added from the old file with diff bytes, bytes copied
// from the extra stream, then a seek in the old file.
Bytes entries(std::initializer_list<delta::ControlEntry> list) {
  Bytes bytes;
  for (const auto& entry : list) delta::put_control(bytes, entry);
  return bytes;
}

TEST(DeltaCodec, RefusesEveryStoredNumberThatReachesOutside) {
  const Bytes old = random_bytes(100, 13);
  struct Case {
    std::string name;
    Bytes control, diff;
    std::size_t extra;
    std::uint64_t newSize;
    bool valid;
  };
  // Each of the 164 entries adds 100 bytes and seeks back 100, so 16400 bytes are read while the
  // old file position stays within it.
  Bytes rereading;  // the old file 164 times over
  for (int i = 0; i < 164; ++i) delta::put_control(rereading, {100, 0, -100});
  // First case traced: add 60 to old position 60, copy 5, seek to 90; add 10 to the old end, seek
  // back to 0; copy 3; that is 70 diff and 8 extra bytes making 78.
  const std::vector<Case> cases = {
      {"adds and copies within bounds", entries({{60, 5, 30}, {10, 0, -100}, {0, 3, 0}}), diff_stream(Bytes(70, 1)), 8, 78, true},
      {"seeks to the old file's end", entries({{10, 0, 90}, {0, 1, 0}}), diff_stream(Bytes(10, 1)), 1, 11, true},
      {"adds past the old file's end", entries({{101, 0, 0}}), diff_stream(Bytes(101, 1)), 0, 101, false},
      {"adds past it after a seek", entries({{50, 0, 40}, {11, 0, 0}}), diff_stream(Bytes(61, 1)), 0, 61, false},
      {"seeks past the old file's end", entries({{50, 0, 51}, {0, 1, 0}}), diff_stream(Bytes(50, 1)), 1, 51, false},
      {"seeks before its start", entries({{10, 0, -11}, {0, 1, 0}}), diff_stream(Bytes(10, 1)), 1, 11, false},
      {"adds past the new size", entries({{30, 0, 0}}), diff_stream(Bytes(30, 1)), 0, 20, false},
      {"copies past the new size", entries({{10, 20, 0}}), diff_stream(Bytes(10, 1)), 20, 20, false},
      {"an entry left over", entries({{10, 0, 0}, {0, 0, 0}}), diff_stream(Bytes(10, 1)), 0, 10, false},
      {"diff bytes left over", entries({{10, 0, 0}}), diff_stream(Bytes(11, 1)), 0, 10, false},
      {"extra bytes left over", entries({{0, 10, 0}}), diff_stream(Bytes(0, 1)), 11, 10, false},
      {"diff bytes missing", entries({{10, 0, 0}}), diff_stream(Bytes(5, 1)), 0, 10, false},
      {"extra bytes missing", entries({{0, 10, 0}}), diff_stream(Bytes(0, 1)), 5, 10, false},
      {"entries missing", entries({{10, 0, 0}}), diff_stream(Bytes(20, 1)), 0, 20, false},
      {"a number cut short", Bytes{0x8A}, diff_stream(Bytes(10, 1)), 0, 10, false},
      {"a number beyond 64 bits", Bytes(11, 0xFF), diff_stream(Bytes(10, 1)), 0, 10, false},
      {"the longest zero runs", rereading, diff_stream(Bytes(16400, 0)), 0, 16400, true},
      {"a zero run too long", rereading, blocks_of({0, 0x80, 0x80, 0x01}), 0, 16400, false},
      {"a diff block of no bytes", entries({{1, 0, 0}}), Bytes{0, 1, 0, 0, 0}, 0, 1, false},
      {"a diff block beyond the largest", entries({{1, 0, 0}}), Bytes{0x81, 0x80, 0x40, 1, 0, 0, 0, 9}, 0, 1, false},
      {"a primary index beyond its block", entries({{1, 0, 0}}), Bytes{1, 2, 0, 0, 0, 9}, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra stream is filled with the byte 2, and the old file is the same 100 random bytes in
    // every case.
    const Bytes stored = made_delta(c.control, c.diff, Bytes(c.extra, 2), old.size(), c.newSize);
    WatchedBytes storedBytes(stored), oldFile(old);
    if (c.valid) {
      // Seven-byte pieces make the decoder stop and resume often inside its entries and streams.
      EXPECT_EQ(decode(storedBytes, oldFile, c.newSize, 7).content.size(), c.newSize);
    } else {
      EXPECT_THROW(decode(storedBytes, oldFile, c.newSize, 7), DeltaError);
    }
    EXPECT_FALSE(oldFile.strayed || storedBytes.strayed);
  }
}

TEST(DeltaCodec, BurrowsWheelerBlocksRoundTripAndSurviveAnyBytes) {
  // Longer than one block, so the input splits in two, with a nonzero byte every seventh position.
  Bytes sparse(delta::kBwtBlock + 1000, 0);
  for (std::size_t at = 0; at < sparse.size(); at += 7) sparse[at] = static_cast<std::uint8_t>(0x30 + at % 3);
  const std::vector<Bytes> inputs = {{5}, Bytes(5000, 9), sparse, random_bytes(3000, 14)};
  bool transformed = false;
  // Both arrays are sized to the largest block, the only space undo_bwt is given.
  Bytes tokens(delta::kBwtBlock);
  std::vector<std::int32_t> work(delta::kBwtBlock);
  for (const Bytes& input : inputs) {
    Bytes blocks, back;
    delta::put_bwt_blocks(input, blocks);
    for (std::size_t at = 0; at < blocks.size();) {
      std::size_t size = 0;
      // Each block is its size in seven-bit groups, low group first with the high bit meaning more
      // follow, then a four-byte little-endian primary index, then its bytes.
      for (int shift = 0;; shift += 7) {
        size |= std::size_t{blocks[at] & 0x7Fu} << shift;
        if ((blocks[at++] & 0x80) == 0) break;
      }
      const std::uint32_t primary = blocks[at] | blocks[at + 1] << 8 | blocks[at + 2] << 16 | blocks[at + 3] << 24;
      // At least one block must have a nonzero primary index, so the inputs exercise more than
      // index zero.
      transformed = transformed || primary != 0;
      ASSERT_TRUE(delta::undo_bwt(std::span(blocks).subspan(at + 4, size), primary, tokens, work));
      back.insert(back.end(), tokens.begin(), tokens.begin() + size);
      at += 4 + size;
    }
    EXPECT_TRUE(back == input);
  }
  EXPECT_TRUE(transformed);
  // Any bytes with any index decode to something or are refused, and stay
  // within the arrays (a sanitizer or the Windows build sees a stray read).
  const Bytes noise = random_bytes(300, 15);
  // Indices from 0 to two past the noise's size cover valid and invalid ones; the result is
  // ignored, as only staying within the arrays is checked.
  for (std::uint32_t primary = 0; primary <= noise.size() + 1; ++primary) {
    delta::undo_bwt(noise, primary, tokens, work);
  }
}

}  // namespace
}  // namespace mendkit
