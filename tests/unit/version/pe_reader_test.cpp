// The PE reader on damaged and hostile images: every answer is either the
// real resource or none, and nothing is read outside the image.
#include "pe/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pe/image_source.h"
#include "pe/layout.h"
#include "pe/resource_directory.h"
#include "pe/version_tree.h"
#include "unit/version/version_fixtures.h"
#include "unit/version/version_tree_builder.h"

namespace mendkit::pe {
namespace {

using test::binary_value;
using test::block;
using test::build;
using test::Bytes;
using test::ImageKind;
using test::Node;
using test::put16;
using test::root;
using test::string_value;
using test::version_tree;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian 32-bit read; the top byte is widened to uint32 before the shift by 24 so a high
// bit doesn't land in the sign of an int. at + 3 must lie inside bytes.
std::uint32_t get32(const Bytes& bytes, std::uint64_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}
// Writes value little-endian over four existing bytes; the vector never grows.
void put32(Bytes& bytes, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = (value >> (8 * i)) & 0xFF;
}

// Reads the version resource for language 0x0409 from an in-memory copy of the image.
std::optional<Bytes> version_resource_of(const Bytes& image) {
  MemorySource source(image);
  return read_version_resource(source, 0x0409);
}

// Where the structures of a fixture with a single resource lie: the walk
// follows the first entry of each directory level.
struct FixtureImage {
  // Records the file offsets along the path to the version resource so tests can damage one field
  // at a time. Each directory table has a 16-byte header, so its first entry is at +16; an entry's
  // second word is an offset from the section start, with the high bit marking a subdirectory,
  // which the mask clears.
  explicit FixtureImage(ImageKind kind, const std::string& name = "product_spaced")
      : bytes(read_bytes(test::version_fixture(kind, name))) {
    MemorySource source(bytes);
    layout = *read_image_layout(source);
    section = *section_rest_at(layout, layout.resourceRva, bytes.size());
    peHeader = get32(bytes, 0x3C);
    // The optional header follows the 4-byte PE signature and the 20-byte file header.
    optionalHeader = peHeader + 24;
    typeEntry = section.offset + 16;
    typeTable = section.offset + (get32(bytes, typeEntry + 4) & 0x7FFFFFFF);
    nameEntry = typeTable + 16;
    nameTable = section.offset + (get32(bytes, nameEntry + 4) & 0x7FFFFFFF);
    languageEntry = nameTable + 16;
    // The language entry points at a data entry, not a table, so there is no high bit to clear.
    dataEntry = section.offset + get32(bytes, languageEntry + 4);
    // The file extent of the version data itself, whose end the truncation test compares against.
    resource = *find_version_resource(source, layout, 0x0409);
  }

  // The resource entry is data directory 2, 8 bytes each; the directories start 96 bytes into a
  // PE32 optional header and 112 into a PE32+ one.
  std::uint64_t resource_directory_entry() const {
    return optionalHeader + (layout.pe32Plus ? 112 : 96) + 2 * 8;
  }
  // Section headers, 40 bytes each, follow the optional header, whose size comes from the file
  // header at peHeader + 20; the header of the section covering the resource RVA is returned, or 0
  // if none does.
  std::uint64_t resource_section_header() const {
    const std::uint16_t optionalSize = bytes[peHeader + 20] | bytes[peHeader + 21] << 8;
    for (std::size_t i = 0; i < layout.sections.size(); ++i) {
      if (layout.sections[i].virtualAddress <= layout.resourceRva &&
          layout.resourceRva < layout.sections[i].virtualAddress + layout.sections[i].rawSize) {
        return optionalHeader + optionalSize + 40 * i;
      }
    }
    return 0;
  }

  Bytes bytes;
  ImageLayout layout;
  Extent section, resource;
  std::uint64_t peHeader, optionalHeader, typeEntry, typeTable, nameEntry, nameTable,
      languageEntry, dataEntry;
};

class VersionReaderHostile : public ::testing::TestWithParam<ImageKind> {};

// While any byte of the resource data is cut off the answer must be none; from the resource's end
// onward it must equal the whole-image answer, so a cut one byte short of that end gives none and
// a cut at it gives the resource.
TEST_P(VersionReaderHostile, EveryTruncationGivesTheWholeResourceOrNone) {
  const FixtureImage image(GetParam());
  const auto whole = version_resource_of(image.bytes);
  ASSERT_TRUE(whole);
  EXPECT_EQ(image.layout.pe32Plus, GetParam() == ImageKind::pe32plus);
  for (std::size_t length = 0; length <= image.bytes.size(); ++length) {
    const Bytes prefix(image.bytes.begin(), image.bytes.begin() + length);
    const auto found = version_resource_of(prefix);
    if (length < image.resource.end()) {
      EXPECT_FALSE(found) << "cut at " << length;
    } else {
      EXPECT_EQ(found, whole) << "cut at " << length;
    }
  }
}

// Each row sets one field in a fresh copy, pointing past the file, wrapping on addition, or set to
// zero, and the reader must then return no resource.
TEST_P(VersionReaderHostile, OffsetsAndSizesPointingOutsideTheFileGiveNone) {
  const FixtureImage image(GetParam());
  struct Damage {
    const char* what;
    std::uint64_t at;
    std::uint32_t value;
    int width;
  };
  // The last two rows set the tree's own length beyond the resource and then to 2, smaller than a
  // node's header.
  const Damage damages[] = {
      {"PE header pointer", 0x3C, 0xFFFFFFF0, 32},
      {"section count", image.peHeader + 6, 0xFFFF, 16},
      {"optional header size", image.peHeader + 20, 0, 16},
      {"resource directory RVA", image.resource_directory_entry(), 0xFFFFF000, 32},
      {"resource section file offset", image.resource_section_header() + 20, 0xFFFFFE00, 32},
      {"resource section stored size", image.resource_section_header() + 16, 0, 32},
      {"type table offset", image.typeEntry + 4, 0xFFFFFFFF, 32},
      {"data entry offset", image.languageEntry + 4, 0x7FFFFFF0, 32},
      {"resource RVA", image.dataEntry, 0xFFFFFFF0, 32},
      {"resource size", image.dataEntry + 4, 0xFFFFFFF0, 32},
      {"resource size past the section", image.dataEntry + 4, 0x00100000, 32},
      {"version tree length", image.resource.offset, 0xFFFF, 16},
      {"version tree length", image.resource.offset, 2, 16},
  };
  for (const Damage& damage : damages) {
    Bytes damaged = image.bytes;
    // width selects a 16- or 32-bit little-endian write to match the field.
    if (damage.width == 16) {
      put16(damaged, damage.at, static_cast<std::uint16_t>(damage.value));
    } else {
      put32(damaged, damage.at, damage.value);
    }
    EXPECT_FALSE(version_resource_of(damaged)) << damage.what;
  }
}

// Each case sets a subdirectory entry, high bit set, pointing back at the root, the type table or
// the name table, forming a cycle; the walk must end and report no resource.
TEST_P(VersionReaderHostile, CyclesAndAbsurdCountsInTheDirectoryEndTheWalk) {
  const FixtureImage image(GetParam());
  Bytes typeToRoot = image.bytes;
  // The high bit alone means a subdirectory at offset 0, the root itself.
  put32(typeToRoot, image.typeEntry + 4, 0x80000000);
  EXPECT_FALSE(version_resource_of(typeToRoot));

  Bytes nameToType = image.bytes;
  put32(nameToType, image.nameEntry + 4,
        0x80000000 | static_cast<std::uint32_t>(image.typeTable - image.section.offset));
  EXPECT_FALSE(version_resource_of(nameToType));

  Bytes languageToTable = image.bytes;
  put32(languageToTable, image.languageEntry + 4,
        0x80000000 | static_cast<std::uint32_t>(image.nameTable - image.section.offset));
  EXPECT_FALSE(version_resource_of(languageToTable));

  // 65535 named and 65535 numbered entries: the list is cut at the end of
  // the section, and the real entry now counts as a named one.
  Bytes counts = image.bytes;
  // Offsets 12 and 14 of the root table's header hold the named and numbered entry counts.
  put16(counts, image.section.offset + 12, 0xFFFF);
  put16(counts, image.section.offset + 14, 0xFFFF);
  EXPECT_FALSE(version_resource_of(counts));
}

// The image's only language becomes 0x0411 and a third language is requested; the lookup still
// finds the same data instead of failing.
TEST_P(VersionReaderHostile, ALanguageOtherThanTheThreadsIsStillFound) {
  FixtureImage image(GetParam());
  put32(image.bytes, image.languageEntry, 0x0411);  // Japanese only
  MemorySource source(image.bytes);
  const auto layout = read_image_layout(source);
  ASSERT_TRUE(layout);
  const auto found = find_version_resource(source, *layout, 0x0407);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->offset, image.resource.offset);
}

// Each hostile test runs once on the 32-bit and once on the 64-bit fixture, named through
// image_kind_name.
INSTANTIATE_TEST_SUITE_P(Images, VersionReaderHostile,
                         ::testing::Values(ImageKind::pe32, ImageKind::pe32plus),
                         [](const auto& param) { return test::image_kind_name(param.param); });

constexpr const char* kProductVersionPath = "\\StringFileInfo\\040904B0\\ProductVersion";

// Hand-set lengths: a zero-length node stops the search, a node ending inside its key is not
// matched, and an oversized value length is cut to the end of its own node, or of the parent when
// the node claims more than the parent holds.
TEST(VersionTree, DamagedNodesEndTheSearchAndValuesStayInsideTheirNode) {
  // The zero-length sibling comes before the wanted node, so reaching ProductVersion would mean
  // stepping past it.
  Node zeroLength = string_value(u"Other", u"x");
  zeroLength.length = 0;
  const Bytes stuck = build(root({block(
      u"StringFileInfo",
      {block(u"040904b0", {zeroLength, string_value(u"ProductVersion", u"9")})})}));
  EXPECT_FALSE(find_tree_value(stuck, kProductVersionPath)) << "a node of length 0 ends the walk";

  Node unterminated = string_value(u"ProductVersion", u"9");
  unterminated.length = 10;  // ends inside its key
  EXPECT_FALSE(find_tree_value(build(version_tree(unterminated)), kProductVersionPath));

  Node huge = string_value(u"ProductVersion", u"9, 0");
  huge.valueLength = 0xFFFF;
  const Bytes tree = build(version_tree(huge));
  const auto value = find_tree_value(tree, kProductVersionPath);
  ASSERT_TRUE(value);
  // 5 is the UTF-16 units of "9, 0" plus its terminating zero, and offset plus twice the length
  // stays inside the tree.
  EXPECT_EQ(value->length, 5u) << "cut at the end of its node";
  EXPECT_LE(value->offset + 2 * std::size_t{value->length}, tree.size());

  Node translation = binary_value(u"Translation", Bytes{9, 4, 0xB0, 4});
  translation.valueLength = 0xFFFF;
  const Bytes varTree = build(root({block(u"VarFileInfo", {translation})}));
  const auto table = find_tree_value(varTree, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(table);
  // For a binary value the length counts bytes: the 4 stored bytes, not 2 UTF-16 units.
  EXPECT_EQ(table->length, 4u);

  // A child longer than its parent is cut at the parent's end, and its value
  // with it.
  Node longChild = string_value(u"ProductVersion", u"9, 0, 4, 0");
  longChild.length = 0xFFF0;
  longChild.valueLength = 0xFFFF;
  const Bytes cut = build(version_tree(longChild));
  const auto cutValue = find_tree_value(cut, kProductVersionPath);
  ASSERT_TRUE(cutValue);
  // 11 is the UTF-16 units of "9, 0, 4, 0" with its zero, and the value ends exactly where the
  // built tree ends.
  EXPECT_EQ(cutValue->length, 11u);
  EXPECT_EQ(cutValue->offset + 2 * std::size_t{cutValue->length}, cut.size());
}

}  // namespace
}  // namespace mendkit::pe
