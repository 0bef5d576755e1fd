// The PE reader on damaged and hostile images: every answer is either
// the real resource or none, and nothing is read outside the image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pe/image_source.h"
#include "pe/layout.h"
#include "pe/reader.h"
#include "pe/resource_directory.h"
#include "pe/version_tree.h"
#include "platform/version_resource.h"
#include "support/temp_dir.h"
#include "unit/version/version_fixtures.h"

namespace mendkit::platform {
namespace {

using namespace mendkit::pe;

using Bytes = std::vector<std::uint8_t>;
using test::ImageKind;

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t get32(const Bytes& bytes, std::uint64_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}
void put16(Bytes& bytes, std::uint64_t at, std::uint16_t value) {
  bytes[at] = value & 0xFF;
  bytes[at + 1] = value >> 8;
}
void put32(Bytes& bytes, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = (value >> (8 * i)) & 0xFF;
}

std::optional<Bytes> version_resource_of(const Bytes& image) {
  MemorySource source(image);
  return read_version_resource(source, 0x0409);
}

// Where the structures of a fixture with a single resource lie: the walk
// follows the first entry of each directory level.
struct FixtureImage {
  explicit FixtureImage(ImageKind kind, const std::string& name = "product_spaced")
      : bytes(read_bytes(test::version_fixture(kind, name))) {
    MemorySource source(bytes);
    layout = *read_image_layout(source);
    section = *section_rest_at(layout, layout.resourceRva, bytes.size());
    peHeader = get32(bytes, 0x3C);
    optionalHeader = peHeader + 24;
    typeEntry = section.offset + 16;
    typeTable = section.offset + (get32(bytes, typeEntry + 4) & 0x7FFFFFFF);
    nameEntry = typeTable + 16;
    nameTable = section.offset + (get32(bytes, nameEntry + 4) & 0x7FFFFFFF);
    languageEntry = nameTable + 16;
    dataEntry = section.offset + get32(bytes, languageEntry + 4);
    resource = *find_version_resource(source, layout, 0x0409);
  }

  std::uint64_t resource_directory_entry() const {
    return optionalHeader + (layout.pe32Plus ? 112 : 96) + 2 * 8;
  }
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

TEST_P(VersionReaderHostile, OffsetsAndSizesPointingOutsideTheFileGiveNone) {
  const FixtureImage image(GetParam());
  struct Damage {
    const char* what;
    std::uint64_t at;
    std::uint32_t value;
    int width;
  };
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
    if (damage.width == 16) {
      put16(damaged, damage.at, static_cast<std::uint16_t>(damage.value));
    } else {
      put32(damaged, damage.at, damage.value);
    }
    EXPECT_FALSE(version_resource_of(damaged)) << damage.what;
  }
}

TEST_P(VersionReaderHostile, CyclesAndAbsurdCountsInTheDirectoryEndTheWalk) {
  const FixtureImage image(GetParam());
  Bytes typeToRoot = image.bytes;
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
  put16(counts, image.section.offset + 12, 0xFFFF);
  put16(counts, image.section.offset + 14, 0xFFFF);
  EXPECT_FALSE(version_resource_of(counts));
}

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

INSTANTIATE_TEST_SUITE_P(Images, VersionReaderHostile,
                         ::testing::Values(ImageKind::pe32, ImageKind::pe32plus),
                         [](const auto& param) { return test::image_kind_name(param.param); });

// A version tree node, to build trees with chosen damage.
struct Node {
  std::u16string key;
  bool text = false;
  Bytes value;
  std::vector<Node> children;
  int valueLength = -1;  // the declared value length when >= 0
  int length = -1;       // the declared node length when >= 0
};

Bytes utf16(std::u16string_view text) {
  Bytes out;
  for (char16_t unit : text) {
    out.push_back(unit & 0xFF);
    out.push_back(unit >> 8);
  }
  out.insert(out.end(), {0, 0});
  return out;
}

// A text value with its terminating zero, as resource compilers store it.
Node string_value(std::u16string key, std::u16string_view text) {
  Node node;
  node.key = std::move(key);
  node.text = true;
  node.value = utf16(text);
  return node;
}

Node binary_value(std::u16string key, Bytes value) {
  Node node;
  node.key = std::move(key);
  node.value = std::move(value);
  return node;
}

// A block of children (StringFileInfo, a string table, VarFileInfo).
Node block(std::u16string key, std::vector<Node> children) {
  Node node;
  node.key = std::move(key);
  node.text = true;
  node.children = std::move(children);
  return node;
}

Node root(std::vector<Node> children) {
  Node node = binary_value(u"VS_VERSION_INFO", Bytes(52, 0xAB));
  node.children = std::move(children);
  return node;
}

void pad4(Bytes& bytes) {
  while (bytes.size() % 4 != 0) bytes.push_back(0);
}

Bytes build(const Node& node) {
  Bytes out(6, 0);
  const Bytes key = utf16(node.key);
  out.insert(out.end(), key.begin(), key.end());
  pad4(out);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const Node& child : node.children) {
    pad4(out);
    const Bytes built = build(child);
    out.insert(out.end(), built.begin(), built.end());
  }
  const std::size_t declaredValue = node.valueLength >= 0 ? node.valueLength
                                    : node.text           ? node.value.size() / 2
                                                          : node.value.size();
  put16(out, 0, static_cast<std::uint16_t>(node.length >= 0 ? node.length : out.size()));
  put16(out, 2, static_cast<std::uint16_t>(declaredValue));
  put16(out, 4, node.text ? 1 : 0);
  return out;
}

Node version_tree(Node productVersion) {
  return root({block(u"StringFileInfo", {block(u"040904b0", {std::move(productVersion)})})});
}

constexpr const char* kProductVersionPath = "\\StringFileInfo\\040904B0\\ProductVersion";

TEST(VersionTree, DamagedNodesEndTheSearchAndValuesStayInsideTheirNode) {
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
  EXPECT_EQ(value->length, 5u) << "cut at the end of its node";
  EXPECT_LE(value->offset + 2 * std::size_t{value->length}, tree.size());

  Node translation = binary_value(u"Translation", Bytes{9, 4, 0xB0, 4});
  translation.valueLength = 0xFFFF;
  const Bytes varTree = build(root({block(u"VarFileInfo", {translation})}));
  const auto table = find_tree_value(varTree, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->length, 4u);

  // A child longer than its parent is cut at the parent's end, and its value
  // with it.
  Node longChild = string_value(u"ProductVersion", u"9, 0, 4, 0");
  longChild.length = 0xFFF0;
  longChild.valueLength = 0xFFFF;
  const Bytes cut = build(version_tree(longChild));
  const auto cutValue = find_tree_value(cut, kProductVersionPath);
  ASSERT_TRUE(cutValue);
  EXPECT_EQ(cutValue->length, 11u);
  EXPECT_EQ(cutValue->offset + 2 * std::size_t{cutValue->length}, cut.size());
}

TEST(VersionResourceSeam, ABlockTooSmallForTheTreeAndItsCopiesIsRefused) {
  const std::string file = test::version_fixture(ImageKind::pe32, "product_spaced");
  const std::uint32_t size = GetFileVersionInfoSizeA(file.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  Bytes block(size - 1);
  EXPECT_FALSE(GetFileVersionInfoA(file.c_str(), 0, size - 1, block.data()));
  block.resize(size);
  EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
}

TEST(VersionResourceSeam, TextIsConvertedInsideTheBlockEvenAtTheEndOfTheTree) {
  // The last node holds an empty text value that ends exactly where the tree
  // does: its copy would start right at the end of the block.
  Node atEnd = string_value(u"E", u"");
  atEnd.value.clear();
  const Bytes tree = build(root({block(
      u"StringFileInfo",
      {block(u"040904b0", {string_value(u"ProductVersion", u"9, \u00e9"), atEnd})})}));
  constexpr std::uint8_t kGuard = 0xEE;
  Bytes block(2 * tree.size() + 4 + 1, 0);
  std::copy(tree.begin(), tree.end(), block.begin());
  block.back() = kGuard;

  void* found = nullptr;
  std::uint32_t length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductVersion",
                             &found, &length));
  EXPECT_EQ(length, 5u);
  EXPECT_STREQ(static_cast<const char*>(found), "9, \xE9");
  EXPECT_GE(static_cast<std::uint8_t*>(found), block.data() + tree.size() + 4);

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\E", &found, &length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(block.back(), kGuard) << "nothing written past the block";
}

TEST(VersionResourceSeam, OnlyRegularFilesUpTo256MiBAreRead) {
  test::TempDir dir;
  const std::string big = dir.file("big.exe");
  std::filesystem::copy_file(test::version_fixture(ImageKind::pe32, "product_spaced"), big);
  EXPECT_GT(GetFileVersionInfoSizeA(big.c_str(), nullptr), 0u);
  std::filesystem::resize_file(big, kMaxImageSize);
  EXPECT_GT(GetFileVersionInfoSizeA(big.c_str(), nullptr), 0u);
  std::filesystem::resize_file(big, kMaxImageSize + 1);  // sparse: costs no disk space
  EXPECT_EQ(GetFileVersionInfoSizeA(big.c_str(), nullptr), 0u);

  EXPECT_EQ(GetFileVersionInfoSizeA(dir.path().string().c_str(), nullptr), 0u);
  const std::string pipe = dir.file("pipe.exe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(GetFileVersionInfoSizeA(pipe.c_str(), nullptr), 0u) << "and returns at once";
  EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

TEST(VersionThreadLanguage, TheLocaleEnvironmentGivesTheLanguage) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"en_US.UTF-8", 0x0409}, {"de_DE.UTF-8", 0x0407}, {"fr_FR", 0x040C},
      {"fr_CA.ISO-8859-1", 0x0C0C}, {"de_CH@euro", 0x0807},
      {"de_BE", 0x0407},  // a territory not in the table: the language's main one
      {"DE_de", 0x0407},  {"ja", 0x0411},      {"C", 0x0409},
      {"C.UTF-8", 0x0409}, {"POSIX", 0x0409},  {"xx_YY", 0x0409},
  };
  for (const auto& [name, language] : cases) {
    const test::ScopedLocale locale("", "", name);
    EXPECT_EQ(GetThreadLocale(), language) << name;
  }
  const test::ScopedLocale none("", "", "");
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
}

TEST(VersionThreadLanguage, LcAllComesBeforeLcMessagesBeforeLang) {
  {
    const test::ScopedLocale locale("fr_FR.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8");
    EXPECT_EQ(GetThreadLocale(), 0x040Cu);
  }
  const test::ScopedLocale locale("", "de_DE.UTF-8", "it_IT.UTF-8");
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
}

}  // namespace
}  // namespace mendkit::platform
