// A seeded mutation test of the version reader, built with AddressSanitizer
// and UndefinedBehaviorSanitizer: each round damages a copy of a fixture
// (bit flips, extreme numbers in header and directory fields, truncation,
// spliced bytes), writes it to a file and runs everything the program asks
// of a version resource. The sanitizers stop the program at the first read
// or write outside a buffer; the mutant of that round is left in the file
// named at the start.
//
// Usage: version_reader_fuzz ROUNDS SEED FIXTURE...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/dialog_state.h"
#include "pe/image_source.h"
#include "pe/layout.h"
#include "pe/resource_directory.h"
#include "records/version_info.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace mendkit;

// Each fixture is loaded once; every round mutates a fresh copy of its bytes.
struct Fixture {
  Bytes bytes;
  // Where damage matters most: the headers and the resource section.
  std::uint64_t headersEnd = 0;
  pe::Extent resources;
};

// The whole file is read. When the layout cannot be read, headersEnd and the resource extent stay
// zero, and main then rejects the fixture because the extent is empty.
Fixture load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Fixture fixture;
  fixture.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  pe::MemorySource source(fixture.bytes);
  if (const auto layout = pe::read_image_layout(source)) {
    // The first 0x400 bytes are treated as the header area, or the whole file if it is shorter.
    fixture.headersEnd = std::min<std::uint64_t>(fixture.bytes.size(), 0x400);
    if (const auto section =
            pe::section_rest_at(*layout, layout->resourceRva, fixture.bytes.size())) {
      fixture.resources = *section;
    }
  }
  return fixture;
}

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  // Applies between one and four random changes. The loop stops early if a truncation leaves the
  // copy empty, which also keeps position() from dividing by zero.
  Bytes mutate(const Fixture& fixture, const Fixture& donor) {
    Bytes bytes = fixture.bytes;
    const int count = 1 + pick(4);
    for (int i = 0; i < count && !bytes.empty(); ++i) {
      switch (pick(6)) {
        case 0: flip_bit(bytes, fixture); break;
        case 1: set_field(bytes, fixture, 2); break;
        case 2: set_field(bytes, fixture, 4); break;
        // pick(size) is always smaller than size, so every truncation removes at least one byte.
        case 3: bytes.resize(pick(bytes.size())); break;
        case 4: splice(bytes, donor.bytes); break;
        default: set_field(bytes, fixture, 1); break;
      }
    }
    return bytes;
  }

 private:
  // Returns a value from 0 to bound - 1, and 0 for a bound of 0, so callers need no guard.
  std::size_t pick(std::size_t bound) {
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }

  // Mostly inside the resource section, else in the headers, else anywhere.
  std::size_t position(const Bytes& bytes, const Fixture& fixture) {
    // Six times in ten the position falls in the resource section, three in ten in the headers,
    // and otherwise anywhere. The modulo keeps it inside a copy that earlier truncation may have
    // shortened.
    const std::size_t choice = pick(10);
    if (choice < 6 && fixture.resources.size > 0) {
      return (fixture.resources.offset + pick(fixture.resources.size)) % bytes.size();
    }
    if (choice < 9 && fixture.headersEnd > 0) return pick(fixture.headersEnd) % bytes.size();
    return pick(bytes.size());
  }

  void flip_bit(Bytes& bytes, const Fixture& fixture) {
    bytes[position(bytes, fixture)] ^= static_cast<std::uint8_t>(1u << pick(8));
  }

  void set_field(Bytes& bytes, const Fixture& fixture, std::size_t width) {
    static constexpr std::uint32_t kExtremes[] = {0,          1,          2,          3,
                                                  4,          6,          0x7F,       0x80,
                                                  0xFF,       0x7FFF,     0x8000,     0xFFFF,
                                                  0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                                  0xFFFFFFF0, 0x80000010};
    // One time in three the value is a small number up to size + 64, which can look like a
    // plausible offset or length. Otherwise it is one of the extreme values above.
    std::uint32_t value = pick(3) == 0 ? static_cast<std::uint32_t>(pick(bytes.size() + 64))
                                       : kExtremes[pick(std::size(kExtremes))];
    // Widths are 1, 2 or 4, so the mask rounds down to a multiple of the width. For example,
    // position 0x1237 with width 4 gives 0x1234.
    const std::size_t at = position(bytes, fixture) & ~(width - 1);  // fields are aligned
    // The value is written little-endian, lowest byte first, and the write stops at the end of the
    // buffer.
    for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i, value >>= 8) {
      bytes[at + i] = static_cast<std::uint8_t>(value);
    }
  }

  void splice(Bytes& bytes, const Bytes& donor) {
    if (donor.empty()) return;
    const std::size_t from = pick(donor.size());
    // Because from is smaller than the donor's size, the difference is at least 1, so the donor
    // reads stay in bounds. For example, a donor of 100 bytes with from = 90 gives a length from 1
    // to 10.
    const std::size_t length = 1 + pick(std::min<std::size_t>(64, donor.size() - from));
    const std::size_t to = pick(bytes.size());
    // The copy is cut short at the end of the target buffer.
    for (std::size_t i = 0; i < length && to + i < bytes.size(); ++i) {
      bytes[to + i] = donor[from + i];
    }
  }

  std::mt19937 random_;
};

void write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Everything the program asks of a version resource, and a few more names.
// Returns whether the resource was read.
bool query_everything(const std::string& folder, const std::string& file) {
  const CVersionInfo info(folder + "/" + file);
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  // The paths include an empty one and one made of empty parts and unknown names.
  for (const char* path : {"\\", "", "\\VarFileInfo\\Translation", "\\StringFileInfo",
                           "\\StringFileInfo\\040904B0", "\\\\\\x\\y\\z"}) {
    if (info.QueryBlock(path, data, length)) {
      // Every reported byte is read, so the sanitizers check the whole claimed length. The
      // volatile sink keeps the compiler from removing the loop.
      volatile std::uint8_t sink = 0;
      for (std::uint32_t i = 0; i < length; ++i) sink = sink ^ data[i];
    }
  }
  // Each prefix the reader found in the damaged file is queried, and so is one fixed prefix below.
  for (const std::string& prefix : info.translations()) {
    for (const char* name : {"ProductVersion", "ProductName", "FileVersion", "Empty"}) {
      (void)info.GetString(name, prefix);
    }
  }
  (void)info.GetString("ProductVersion");
  (void)info.GetString("ProductVersion", "\\StringFileInfo\\040904B0\\");
  const DialogState state;
  (void)ReadExeProductVersion(state, folder, file);
  return info.valid();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ROUNDS SEED FIXTURE...\n", argv[0]);
    return 2;
  }
  const long rounds = std::strtol(argv[1], nullptr, 10);
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  std::vector<Fixture> fixtures;
  for (int i = 3; i < argc; ++i) {
    fixtures.push_back(load(argv[i]));
    // A fixture must have a resource extent, because most changes are aimed at it.
    if (fixtures.back().bytes.empty() || fixtures.back().resources.size == 0) {
      std::fprintf(stderr, "fixture without resources or unreadable: %s\n", argv[i]);
      return 2;
    }
  }

  test::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string file = "mutant.exe";
  // The path is printed and flushed before any round, so it is visible even when a sanitizer stops
  // the program.
  std::printf("mutants are written to %s/%s\n", folder.c_str(), file.c_str());
  std::fflush(stdout);

  Mutator mutator(seed);
  long stillValid = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long round = 0; round < rounds; ++round) {
    // The fixture changes every round and the donor every fixtures.size() rounds. With three
    // fixtures, rounds 0 to 2 use donor 0 and rounds 3 to 5 use donor 1, so every pair, including
    // a fixture with itself, comes up within nine rounds.
    const Fixture& fixture = fixtures[round % fixtures.size()];
    const Fixture& donor = fixtures[(round / fixtures.size()) % fixtures.size()];
    // The same file is overwritten each round, so after a stop it holds the mutant of that round.
    write(folder + "/" + file, mutator.mutate(fixture, donor));
    if (query_everything(folder, file)) ++stillValid;
  }
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld mutants of %zu fixtures (seed %u) in %.1f s; %ld still had a version resource\n",
              rounds, fixtures.size(), seed, seconds, stillValid);
  return 0;
}
