// The rules of ReadExeProductVersion that do not depend on the version
// resource: the comma and space rules, and which folder and file it reads.
#include <gtest/gtest.h>

#include "core/dialog_state.h"
#include "records/version_info.h"
#include "support/temp_dir.h"
#include "unit/version/version_fixtures.h"

namespace mendkit {
namespace {

TEST(ProductVersionText, CommasBecomeDotsAndFromThreeOnTheLastPartIsDropped) {
  EXPECT_EQ(normalise_product_version("9, 0, 4, 0"), "9.0.4");
  EXPECT_EQ(normalise_product_version("9,1,0,123"), "9.1.0");
  EXPECT_EQ(normalise_product_version("1,2,3,4,5"), "1.2.3.4");
  EXPECT_EQ(normalise_product_version("9,0,4"), "9.0.4");
  EXPECT_EQ(normalise_product_version("9, 0"), "9.0");
  EXPECT_EQ(normalise_product_version(",,,"), "..");
}

// With no comma the dots already present stay, letters such as "beta" stay, and only the spaces
// go.
TEST(ProductVersionText, WithoutCommasOnlySpacesAreRemoved) {
  EXPECT_EQ(normalise_product_version("9.0.4.0"), "9.0.4.0");
  EXPECT_EQ(normalise_product_version(" 9 .1. 0 beta "), "9.1.0beta");
  EXPECT_EQ(normalise_product_version(""), "");
}

// An empty folder argument falls back on state.patchFolder and an empty file name on
// state.patchExecutable, each on its own, so either argument can be given alone.
TEST(ReadExeProductVersion, EmptyNamesFallBackOnThePatchFolderAndExecutable) {
  DialogState state;
  state.patchFolder = test::version_fixture_folder(test::ImageKind::pe32);
  state.patchExecutable = "product_five.exe";
  EXPECT_EQ(ReadExeProductVersion(state, "", ""), "1.2.3.4");
  EXPECT_EQ(ReadExeProductVersion(state, "", "product_spaced.exe"), "9.0.4");
  EXPECT_EQ(ReadExeProductVersion(state, test::version_fixture_folder(test::ImageKind::pe32plus),
                                  ""),
            "1.2.3.4");
}

// A missing folder or a missing executable gives an empty text, not the "9.0.0" used for files
// that cannot be read.
TEST(ReadExeProductVersion, NoFolderOrNoExecutableGivesAnEmptyText) {
  DialogState state;
  EXPECT_EQ(ReadExeProductVersion(state, "", "tk.exe"), "");
  state.patchFolder = test::version_fixture_folder(test::ImageKind::pe32);
  EXPECT_EQ(ReadExeProductVersion(state, "", ""), "");
}

// A file that is not there gives "9.0.0", whether its folder exists or not.
TEST(ReadExeProductVersion, AFileThatDoesNotExistGivesTheFallbackVersion) {
  test::TempDir dir;
  DialogState state;
  EXPECT_EQ(ReadExeProductVersion(state, dir.path().string(), "tk.exe"), "9.0.0");
  EXPECT_EQ(ReadExeProductVersion(state, dir.file("no such folder"), "tk.exe"), "9.0.0");
}

}  // namespace
}  // namespace mendkit
