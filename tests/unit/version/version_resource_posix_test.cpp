// The Linux stand-ins of the version API: the block they fill, the files
// they agree to read, and the thread language from the locale environment.
#include "platform/version_resource.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "pe/image_source.h"
#include "support/temp_dir.h"
#include "unit/version/version_fixtures.h"
#include "unit/version/version_tree_builder.h"

namespace mendkit::platform {
namespace {

using test::block;
using test::build;
using test::Bytes;
using test::ImageKind;
using test::Node;
using test::root;
using test::string_value;

// A block one byte smaller than the reported size is refused, and a block of exactly that size is
// accepted.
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
  // The block has the size the size call would report (twice the tree plus 4) plus one guard byte
  // at the end.
  Bytes block(2 * tree.size() + 4 + 1, 0);
  std::copy(tree.begin(), tree.end(), block.begin());
  block.back() = kGuard;

  void* found = nullptr;
  std::uint32_t length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductVersion",
                             &found, &length));
  // The length of 5 is the four characters "9, é" plus the terminating zero.
  EXPECT_EQ(length, 5u);
  EXPECT_STREQ(static_cast<const char*>(found), "9, \xE9");
  // The converted copy lies past the tree and its four marker bytes, in the room the block keeps
  // for copies.
  EXPECT_GE(static_cast<std::uint8_t*>(found), block.data() + tree.size() + 4);

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\E", &found, &length));
  // The empty value still answers, with length 0.
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(block.back(), kGuard) << "nothing written past the block";
}

TEST(VersionResourceSeam, OnlyRegularFilesUpTo256MiBAreRead) {
  test::TempDir dir;
  const std::string big = dir.file("big.exe");
  std::filesystem::copy_file(test::version_fixture(ImageKind::pe32, "product_spaced"), big);
  // A file of exactly pe::kMaxImageSize bytes is still read; one byte more gives 0.
  EXPECT_GT(GetFileVersionInfoSizeA(big.c_str(), nullptr), 0u);
  std::filesystem::resize_file(big, pe::kMaxImageSize);
  EXPECT_GT(GetFileVersionInfoSizeA(big.c_str(), nullptr), 0u);
  std::filesystem::resize_file(big, pe::kMaxImageSize + 1);  // sparse: costs no disk space
  EXPECT_EQ(GetFileVersionInfoSizeA(big.c_str(), nullptr), 0u);

  // A folder, a named pipe and a null name all give 0. Reading a pipe would wait for a writer, so
  // the file type must be checked before any read.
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
  // Each case sets only LANG. C, C.UTF-8, POSIX, unknown names and an environment with all three
  // variables unset all give 0x0409.
  for (const auto& [name, language] : cases) {
    const test::ScopedLocale locale("", "", name);
    EXPECT_EQ(GetThreadLocale(), language) << name;
  }
  const test::ScopedLocale none("", "", "");
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set decides the language, even when the others
// name different languages.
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
