// The x86 branch filter: round trips over inputs and chunkings, a known CALL converted, and the
// packer's choice of files for it.
#include "package/x86_branch_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "package/x86_filter_choice.h"

namespace mendkit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The file through the streaming filter, cut by `cut` (which gives each chunk's size in turn).
template <typename Cut>
Bytes stream(X86BranchDirection direction, Bytes file, Cut cut) {
  X86BranchFilter filter(direction);
  Bytes out;
  auto put = [&out](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t size = std::min(cut(), file.size() - at);
    const X86FinalBytes final = filter.process(std::span(file).subspan(at, size));
    EXPECT_EQ(final.chunk.data(), file.data() + at);  // a prefix of the chunk, converted in place
    put(final.carried);
    put(final.chunk);
    at += size;
    EXPECT_EQ(filter.position(), out.size());
  }
  put(filter.finish());
  return out;
}

Bytes random_bytes(std::size_t size, std::uint32_t seed, std::initializer_list<std::uint8_t> alphabet = {}) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  const Bytes letters(alphabet);
  for (auto& byte : bytes)
    byte = letters.empty() ? static_cast<std::uint8_t>(random()) : letters[random() % letters.size()];
  return bytes;
}

TEST(X86BranchFilter, StreamingMatchesWholeFileAndRoundTripsForEveryChunking) {
  std::vector<std::pair<std::string, Bytes>> inputs = {
      {"empty", {}},
      {"random", random_bytes(20000, 1)},
      {"calls and small displacements", random_bytes(20000, 2, {0xE8, 0x00, 0xFF, 0x01, 0x7F, 0x80})},
      {"all E8", Bytes(1000, 0xE8)},
  };
  for (std::size_t tail = 1; tail <= 5; ++tail) {
    Bytes file = random_bytes(64, 3 + static_cast<std::uint32_t>(tail), {0x00, 0xFF, 0x12});
    file[file.size() - tail] = 0xE8;  // a CALL in the last bytes: never converted, never lost
    inputs.emplace_back("E8 at end-" + std::to_string(tail), file);
  }
  std::mt19937 random(7);
  const std::vector<std::pair<std::string, std::function<std::size_t()>>> cuts = {
      {"1", [] { return 1; }},         {"2", [] { return 2; }},          {"3", [] { return 3; }},
      {"4", [] { return 4; }},         {"5", [] { return 5; }},          {"whole", [] { return SIZE_MAX; }},
      {"1-9", [&random] { return 1 + random() % 9; }},
      {"empty and 3", [count = 0]() mutable { return ++count % 2 * 3; }},
      {"1-5000", [&random] { return 1 + random() % 5000; }},
  };
  for (const auto& [name, file] : inputs) {
    Bytes whole = file;
    x86_encode_branches(whole);
    Bytes back = whole;
    x86_decode_branches(back);
    EXPECT_EQ(back, file) << name;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
      const Bytes encoded = stream(X86BranchDirection::encode, file, cuts[c].second);
      EXPECT_EQ(encoded, whole) << name << ", chunks " << cuts[c].first;
      // The decoder's chunks need not be the encoder's.
      EXPECT_EQ(stream(X86BranchDirection::decode, encoded, cuts[(c + 3) % cuts.size()].second), file)
          << name << ", chunks " << cuts[c].first;
    }
  }
}

TEST(X86BranchFilter, EncoderTurnsCallDisplacementsIntoTargets) {
  Bytes file(0x140, 0x90);
  auto call = [&file](std::size_t at, std::uint32_t displacement) {
    file[at] = 0xE8;
    for (int i = 0; i < 4; ++i) file[at + 1 + i] = static_cast<std::uint8_t>(displacement >> (8 * i));
  };
  auto displacement_at = [](const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + 1 + i];
    return value;
  };
  call(0x10, 0x00000100);   // forward: 0x10 + 5 + 0x100
  call(0x20, 0xFFFFFFF0);   // backward: 0x20 + 5 - 0x10
  call(0x30, 0x12345678);   // out of range: stays
  call(0x100, 0x00FFFFF0);  // 0x010000F5 wraps into the range, top byte 0xFF
  file[0x40] = 0xE8;        // E8 01 E8 00 00: the second E8 is displacement, not a CALL
  file[0x41] = 0x01;
  file[0x42] = 0xE8;
  file[0x43] = file[0x44] = 0x00;
  Bytes encoded = file;
  x86_encode_branches(encoded);
  EXPECT_EQ(displacement_at(encoded, 0x10), 0x115u);
  EXPECT_EQ(displacement_at(encoded, 0x20), 0x15u);
  EXPECT_EQ(displacement_at(encoded, 0x30), 0x12345678u);
  EXPECT_EQ(displacement_at(encoded, 0x100), 0xFF0000F5u);
  EXPECT_EQ(displacement_at(encoded, 0x40), 0x0000E801u + 0x45u);
  // Two CALLs of one target give the same bytes: what the compressor gains.
  call(0x60, 0x1000 - 0x65);
  call(0x70, 0x1000 - 0x75);
  x86_encode_branches(file);
  EXPECT_EQ(displacement_at(file, 0x60), 0x1000u);
  EXPECT_EQ(displacement_at(file, 0x70), 0x1000u);
}

// A PE image's first bytes for a machine, then `body`.
Bytes image(std::uint16_t machine, const Bytes& body) {
  Bytes file(0x80 + 24 + body.size(), 0);
  file[0] = 'M';
  file[1] = 'Z';
  file[0x3C] = 0x80;
  file[0x80] = 'P';
  file[0x81] = 'E';
  file[0x84] = static_cast<std::uint8_t>(machine);
  file[0x85] = static_cast<std::uint8_t>(machine >> 8);
  std::copy(body.begin(), body.end(), file.begin() + 0x80 + 24);
  return file;
}

TEST(X86FilterChoice, OnlyX86ImagesWhoseTrialShrinks) {
  // Stands in for a compressor: the number of distinct 5-byte strings, fewer when CALLs repeat.
  const CompressedSizeOf distinct = [](std::span<const std::uint8_t> bytes) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i + 5 <= bytes.size(); ++i)
      seen.emplace(reinterpret_cast<const char*>(bytes.data() + i), 5);
    return seen.size();
  };
  Bytes calls;  // 200 CALLs of one function from different places
  for (int i = 0; i < 200; ++i) {
    const auto displacement = static_cast<std::uint32_t>(0x8000 - (0x98 + calls.size() + 5));
    calls.insert(calls.end(), {0xE8, static_cast<std::uint8_t>(displacement), static_cast<std::uint8_t>(displacement >> 8), 0, 0, 0x90, 0x48});
  }
  const Bytes noCalls = random_bytes(1400, 9, {0x48, 0x89, 0x90});
  Bytes truncated = image(0x8664, {});
  truncated.resize(0x84);
  struct Case { const char* name; Bytes file; bool withTrial, withoutTrial; };
  const Case cases[] = {
      {"AMD64 image with calls", image(0x8664, calls), true, true},
      {"i386 image with calls", image(0x014C, calls), true, true},
      {"AMD64 image without calls", image(0x8664, noCalls), false, true},
      {"ARM64 image", image(0xAA64, calls), false, false},
      {"MZ without a PE header", [&] { Bytes f = image(0x8664, calls); f[0x80] = 'X'; return f; }(), false, false},
      {"PE header past the end", truncated, false, false},
      {"not an image", calls, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(should_filter_x86(c.file, distinct), c.withTrial) << c.name;
    EXPECT_EQ(should_filter_x86(c.file, {}), c.withoutTrial) << c.name;
  }
}

}  // namespace
}  // namespace mendkit
