/*
 * Checks the rules that decide whether an update may be installed over the installed version, with
 * each refusal returned as message text and an empty string meaning accepted. Both versions are
 * read as three scanf-like decimals, major.minor.build, and builds below ten are scaled by ten
 * before comparing (5 becomes 50, 10 stays 10). The refusals #1 to #4 are tried in a fixed order
 * and the first that matches gives the message. Unreadable or overflowing texts give their own
 * corrupt messages, and an empty update text passes before anything else is read.
 */
#include "install/version_rules.h"

#include <gtest/gtest.h>

namespace mendkit {
namespace {

// Fixes the product name shown in messages and makes "9" the default minimum major, so most cases
// only vary the two versions.
std::string check(const std::string& update, const std::string& installed,
                  const std::string& minimum = "9") {
  return check_update_version(update, installed, minimum, "Tarnwick 2009");
}

const std::string kNewer1 = "Unable to update Tarnwick 2009.\nInstalled version is newer than this update (#1).";
const std::string kNewer2 = "Unable to update Tarnwick 2009.\nInstalled version is newer than this update (#2).";
const std::string kNewer3 = "Unable to update Tarnwick 2009.\nInstalled version is newer than this update (#3).";
const std::string kTooOld = "Unable to update Tarnwick 2009.\nThe installed version is too old to be patched. (#4).";
const std::string kInstalledCorrupt = "Unable to install update - installed version information is corrupt";

TEST(VersionRules, AcceptsNewerAndEqualUpdates) {
  EXPECT_EQ(check("9.1.0", "9.0.4"), "");
  EXPECT_EQ(check("9.1.0", "9.1.0"), "");  // installing again over itself
  EXPECT_EQ(check("9.1.5", "9.1.12"), "");  // 50 against 12 after scaling
  EXPECT_EQ(check("9.1.5", "9.1.50"), "");  // 50 against 50
  EXPECT_EQ(check("9.1.0", "8.3.0", ""), "");  // no minimum reads as 0
}

// Rules #1, #2 and #3 compare major, minor and scaled build in that order, and #4 refuses an
// installed major below the minimum; for 9.1.0 over 8.3.0 the majors favour the update, so only #4
// matches.
TEST(VersionRules, RefusesOlderUpdatesByTheFirstRuleThatMatches) {
  EXPECT_EQ(check("9.1.0", "10.0.0"), kNewer1);
  EXPECT_EQ(check("9.1.5", "9.2.0"), kNewer2);
  EXPECT_EQ(check("9.1.2", "9.1.3"), kNewer3);  // 20 against 30
  EXPECT_EQ(check("9.1.12", "9.1.5"), kNewer3);  // 12 against 50
  EXPECT_EQ(check("9.1.0", "8.3.0"), kTooOld);
  EXPECT_EQ(check("8.0.0", "9.0.0", "10"), kNewer1);  // #1 wins over #4
}

// The update's message appends its raw text straight after "corrupt" with no separator, while the
// installed version's message never shows its text; "9.1" is refused because all three numbers are
// required.
TEST(VersionRules, CorruptVersionTexts) {
  EXPECT_EQ(check("abc", "9.0.0"),
            "Unable to install update - update version information is corruptabc");
  EXPECT_EQ(check("9.1", "9.0.0"),
            "Unable to install update - update version information is corrupt9.1");
  EXPECT_EQ(check("9.1.0", ""), kInstalledCorrupt);
  EXPECT_EQ(check("9.1.0", "9..1"), kInstalledCorrupt);
  EXPECT_EQ(check("9.1.0", "9.0.x"), kInstalledCorrupt);
}

// The empty update is accepted before the installed text is parsed, which is why even garbage
// there passes.
TEST(VersionRules, EmptyUpdateIsAcceptedWithoutLookingFurther) {
  EXPECT_EQ(check("", ""), "");
  EXPECT_EQ(check("", "garbage"), "");
}

// Leading spaces and signs are accepted, anything after the third number is ignored ("b", ".2", "
// and more"), and a sign with no digit after it fails.
TEST(VersionRules, ReadsLikeScanfDecimals) {
  const auto loose = parse_version_triple(" 9. +1.-2 and more");
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->major, 9);
  EXPECT_EQ(loose->minor, 1);
  EXPECT_EQ(loose->build, -2);
  const auto suffixed = parse_version_triple("9.1.0b");
  ASSERT_TRUE(suffixed);
  EXPECT_EQ(suffixed->build, 0);
  EXPECT_TRUE(parse_version_triple("9.1.0.2"));
  EXPECT_FALSE(parse_version_triple("9 .1.0"));  // the dot must follow the number at once
  EXPECT_FALSE(parse_version_triple("9.1.+"));
}

// Each number must fit in 32 bits: 2147483647 and -2147483648 pass, and one past either end is
// corrupt rather than wrapped.
TEST(VersionRules, NumbersOutsideThe32BitRangeAreCorrupt) {
  EXPECT_TRUE(parse_version_triple("2147483647.0.-2147483648"));
  EXPECT_FALSE(parse_version_triple("2147483648.0.0"));
  EXPECT_FALSE(parse_version_triple("9.-2147483649.0"));
  EXPECT_FALSE(parse_version_triple("9.1.99999999999999999999"));
  EXPECT_EQ(check("9.1.0", "9.1.99999999999999999999"), kInstalledCorrupt);
}

// scale_build gives no value when the product leaves 32 bits: -214748365 times ten is -2147483650,
// below the smallest int; check then reports whichever side held it as corrupt.
TEST(VersionRules, BuildScalingThatWouldOverflowIsCorrupt) {
  EXPECT_EQ(scale_build(5), 50);
  EXPECT_EQ(scale_build(0), 0);
  EXPECT_EQ(scale_build(10), 10);
  EXPECT_EQ(scale_build(-214748364), -2147483640);
  EXPECT_FALSE(scale_build(-214748365));
  EXPECT_EQ(check("9.1.-300000000", "9.0.0"),
            "Unable to install update - update version information is corrupt9.1.-300000000");
  EXPECT_EQ(check("9.1.0", "9.1.-300000000"), kInstalledCorrupt);
}

// Spaces are skipped, trailing text is ignored, no leading digit gives 0 and too large a value
// reads as 2147483647; " 8" therefore lets an installed 8.0.0 pass.
TEST(VersionRules, MinimumMajorReadsAsAtoi) {
  EXPECT_EQ(read_minimum_major("9"), 9);
  EXPECT_EQ(read_minimum_major("  12abc"), 12);
  EXPECT_EQ(read_minimum_major("-3"), -3);
  EXPECT_EQ(read_minimum_major("x9"), 0);
  EXPECT_EQ(read_minimum_major(""), 0);
  EXPECT_EQ(read_minimum_major("99999999999"), 2147483647);
  EXPECT_EQ(check("9.1.0", "8.0.0", " 8"), "");
}

}  // namespace
}  // namespace mendkit
