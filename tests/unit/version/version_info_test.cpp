// CVersionInfo and ReadExeProductVersion on PE fixtures with chosen version
// resources. The same expectations hold for the Linux PE reader and for the
// Windows version API (under wine64), for 32-bit and 64-bit images alike.
#include "records/version_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_state.h"
#include "platform/version_resource.h"
#include "unit/version/version_fixtures.h"

namespace mendkit {
namespace {

using test::ImageKind;

// Each test runs once for a 32-bit and once for a 64-bit image, named by the instantiation at the
// end.
class VersionFixture : public ::testing::TestWithParam<ImageKind> {
 protected:
  std::string path(const std::string& name) const {
    return test::version_fixture(GetParam(), name);
  }

  // Folder and file are passed explicitly, so the patch fields of the default DialogState play no
  // part.
  std::string product_version(const std::string& name) const {
    const DialogState state;
    return ReadExeProductVersion(state, test::version_fixture_folder(GetParam()), name + ".exe");
  }

  // The text and length a query gives, or "<none>".
  static std::string query_text(const CVersionInfo& info, const std::string& subBlock,
                                std::uint32_t* length = nullptr) {
    const std::uint8_t* data = nullptr;
    std::uint32_t found = 0;
    if (!info.QueryBlock(subBlock, data, found)) return "<none>";
    if (length != nullptr) *length = found;
    return reinterpret_cast<const char*>(data);
  }
};

// The comments give the raw ProductVersion strings stored in each fixture.
TEST_P(VersionFixture, ProductVersionsFollowTheCommaAndSpaceRules) {
  EXPECT_EQ(product_version("product_spaced"), "9.0.4");   // "9, 0, 4, 0"
  EXPECT_EQ(product_version("product_plain"), "9.0.4");    // "9,0,4": two commas, no cut
  EXPECT_EQ(product_version("product_five"), "1.2.3.4");   // "1,2,3,4,5"
}

// Three different ways of lacking a version resource all end in the same fallback.
TEST_P(VersionFixture, FilesWithoutAVersionResourceGiveTheFallbackVersion) {
  EXPECT_EQ(product_version("no_version"), "9.0.0");  // other resources only
  EXPECT_EQ(product_version("bare"), "9.0.0");        // no resources at all
  EXPECT_EQ(product_version("missing"), "9.0.0");     // no such file

  // Even the root query fails on such a file, and no translation prefixes are found.
  const CVersionInfo info(path("no_version"));
  EXPECT_FALSE(info.valid());
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 1;
  EXPECT_FALSE(info.QueryBlock("\\", data, length));
  EXPECT_EQ(info.GetString("ProductVersion", "\\StringFileInfo\\040904B0\\"), "");
  EXPECT_TRUE(info.translations().empty());
}

TEST_P(VersionFixture, TheTranslationOfTheThreadLanguageIsReadEvenWhenItComesSecond) {
  const test::ScopedLocale english("en_US.UTF-8");
  // The low 16 bits of the thread locale are the language. On Windows ScopedLocale changes
  // nothing, so the test is skipped unless the machine is already US English.
  if ((platform::GetThreadLocale() & 0xFFFF) != 0x0409) {
    GTEST_SKIP() << "the thread language is not US English";
  }
  const CVersionInfo info(path("two_translations"));
  ASSERT_TRUE(info.valid());
  // Translations keep the file's order, with German first. The default index 1 points at the entry
  // that matches the thread language, and GetString without a prefix uses that default.
  EXPECT_EQ(info.translations(), (std::vector<std::string>{"\\StringFileInfo\\040704E4\\",
                                                           "\\StringFileInfo\\040904B0\\"}));
  EXPECT_EQ(info.defaultTranslation(), 1);
  EXPECT_EQ(info.GetString("ProductVersion"), "9, 0, 4, 0");
  EXPECT_EQ(info.GetString("ProductVersion", info.translations()[0]), "7, 7, 7, 7");
  EXPECT_EQ(product_version("two_translations"), "9.0.4");
}

// The root path "\\" answers with the fixed file info, whose length is exactly the size of the
// structure. Each high word of the version fields holds one version part: 0x00090000 holds 9 and
// 0, and 0x00040000 holds 4 and 0.
TEST_P(VersionFixture, TheRootBlockIsTheFixedFileInfo) {
  const CVersionInfo info(path("product_spaced"));
  ASSERT_TRUE(info.valid());
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  ASSERT_TRUE(info.QueryBlock("\\", data, length));
  EXPECT_EQ(length, sizeof(platform::FixedFileInfo));
  EXPECT_EQ(info.fixedInfo().dwSignature, platform::kFixedFileInfoSignature);
  EXPECT_EQ(info.fixedInfo().dwFileVersionMS, 0x00090000u);
  EXPECT_EQ(info.fixedInfo().dwFileVersionLS, 0x00040000u);
  EXPECT_EQ(info.fixedInfo().dwProductVersionMS, 0x00090000u);
  EXPECT_EQ(info.fixedInfo().dwFileOS, 0x00040004u);
  EXPECT_EQ(info.fixedInfo().dwFileType, 1u);
}

TEST_P(VersionFixture, QueriesAnswerAsTheWindowsVersionApiDoes) {
  const CVersionInfo info(path("product_spaced"));
  ASSERT_TRUE(info.valid());

  std::uint32_t length = 0;
  EXPECT_EQ(query_text(info, "\\StringFileInfo\\040904B0\\ProductVersion", &length), "9, 0, 4, 0");
  // The length of 11 is the ten characters of "9, 0, 4, 0" plus the terminating zero.
  EXPECT_EQ(length, 11u) << "converted bytes with the terminating zero";
  // Names match without regard to case, and empty parts of the path are skipped.
  EXPECT_EQ(query_text(info, "\\stringfileinfo\\040904b0\\productversion"), "9, 0, 4, 0");
  // A missing leading backslash, a doubled backslash and a trailing backslash are all accepted.
  EXPECT_EQ(query_text(info, "StringFileInfo\\\\040904B0\\ProductVersion\\"), "9, 0, 4, 0");
  EXPECT_EQ(query_text(info, "\\StringFileInfo\\040904B0\\ProductName"), "Tarnwick 2009");
  EXPECT_EQ(query_text(info, "\\StringFileInfo\\040904B0\\Missing"), "<none>");
  // A path that goes below a string value fails, and so does a language (0411) that the file does
  // not have.
  EXPECT_EQ(query_text(info, "\\StringFileInfo\\040904B0\\ProductVersion\\More"), "<none>");
  EXPECT_EQ(query_text(info, "\\StringFileInfo\\041104B0\\ProductVersion"), "<none>");

  const std::uint8_t* table = nullptr;
  ASSERT_TRUE(info.QueryBlock("\\VarFileInfo\\Translation", table, length));
  ASSERT_EQ(length, 4u);
  // The translation entry holds language 0x0409 and then code page 0x04B0, each as two
  // little-endian bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(table, table + 4),
            (std::vector<std::uint8_t>{0x09, 0x04, 0xB0, 0x04}));
}

TEST_P(VersionFixture, TheBlockHoldsTheTreeThenRoomForSingleByteCopies) {
  const std::string file = path("product_spaced");
  // The handle starts at 7 so the check below shows that the size call writes 0 into it.
  std::uint32_t handle = 7;
  const std::uint32_t size = platform::GetFileVersionInfoSizeA(file.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(platform::GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
  // The tree length is read from the first two bytes, little-endian. The block is the tree, then
  // the four marker bytes "FE2X", then as much room again as the tree takes.
  const std::uint32_t treeLength = block[0] | block[1] << 8;
  EXPECT_EQ(size, 2 * treeLength + 4);
  EXPECT_EQ(std::memcmp(block.data() + treeLength, "FE2X", 4), 0);
  // The resource's key: "VS_VERSION_INFO" in UTF-16, after the three numbers.
  EXPECT_EQ(block[6], 'V');
  EXPECT_EQ(block[7], 0);

  // A file with no resources and a file that does not exist both report a size of 0.
  EXPECT_EQ(platform::GetFileVersionInfoSizeA(path("bare").c_str(), nullptr), 0u);
  EXPECT_EQ(platform::GetFileVersionInfoSizeA(path("missing").c_str(), nullptr), 0u);
}

TEST_P(VersionFixture, TextIsGivenInTheSingleByteCodePage) {
  const CVersionInfo info(path("text_latin"));
  ASSERT_TRUE(info.valid());
  // e-acute, euro sign and trade mark sign exist in code page 1252; the CJK
  // character does not and becomes "?".
  EXPECT_EQ(info.GetString("ProductName"), "Caf\xE9 \x80 \x99 ? end");
  // A string that exists but is empty gives "", the same as a name that is not found.
  EXPECT_EQ(info.GetString("Empty"), "");
  EXPECT_EQ(info.GetString("ProductVersion"), "1, 0");
}

// Without a translation table the default index is 0 but there is no prefix for it to select. A
// string is therefore found only through an explicit prefix, and ReadExeProductVersion returns ""
// rather than the fallback "9.0.0".
TEST_P(VersionFixture, WithoutATranslationTableOnlyAnExplicitPrefixFindsAString) {
  const CVersionInfo info(path("no_translation"));
  ASSERT_TRUE(info.valid());
  EXPECT_TRUE(info.translations().empty());
  EXPECT_EQ(info.defaultTranslation(), 0);
  EXPECT_EQ(info.GetString("ProductVersion"), "");
  EXPECT_EQ(info.GetString("ProductVersion", "\\StringFileInfo\\040904B0\\"), "9, 0, 4, 0");
  EXPECT_EQ(product_version("no_translation"), "");
}

// The third argument names the two instances "pe32" and "pe32plus".
INSTANTIATE_TEST_SUITE_P(Images, VersionFixture,
                         ::testing::Values(ImageKind::pe32, ImageKind::pe32plus),
                         [](const auto& param) { return test::image_kind_name(param.param); });

}  // namespace
}  // namespace mendkit
