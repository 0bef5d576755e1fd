/*
 * Checks how CFilePath cleans a given path, joins a part onto it and splits off its last
 * component's title and extension. On POSIX it also checks how platform::canonicalize_path
 * resolves dot segments. Each table is written with "/" and passed through native, so the same
 * cases run with whichever separator the platform uses. On Windows, extra cases with
 * extended-length prefixes are added after that conversion.
 */
#include "install/file_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/path_functions.h"
#include "platform/path_separator.h"
#include "support/environment.h"

namespace mendkit {
namespace {

// Cases are written with "/"; each platform reads them with its separator.
std::string native(std::string text) {
  // On a platform whose separator is '/', this leaves the text unchanged.
  std::replace(text.begin(), text.end(), '/', platform::kPathSeparator);
  return text;
}

// An input and the result expected from it, both written with "/" before native converts them.
struct Case {
  std::string given;
  std::string expected;
};

TEST(FilePath, CleanLeavesTheBarePath) {
  // Makes %MENDKIT_FILE_PATH_TEST_FOLDER% in a case expand to /srv/App; the undefined variable in
  // the last case must stay as typed.
  test::EnvironmentOverride folder("MENDKIT_FILE_PATH_TEST_FOLDER", native("/srv/App"));
  // Surrounding blanks, tabs, line ends and quotes are dropped, and a lone or blank quoted string
  // gives "". Dot segments are resolved, while names that only start with a dot, letter case and a
  // trailing separator are kept.
  std::vector<Case> cases = {
      {" \t\" /opt/App Dir/run.exe \"\r\n", "/opt/App Dir/run.exe"},
      {"\"", ""},
      {"\"  \"", ""},
      {"/opt/App/../run.exe", "/opt/run.exe"},
      {"/opt/./App/sub/../run.exe", "/opt/App/run.exe"},
      {"/root/.cache", "/root/.cache"},
      {"/Opt/App/", "/Opt/App/"},
      {"%MENDKIT_FILE_PATH_TEST_FOLDER%/run.exe", "/srv/App/run.exe"},
      {"%MENDKIT_FILE_PATH_TEST_UNDEFINED%/run.exe", "%MENDKIT_FILE_PATH_TEST_UNDEFINED%/run.exe"},
  };
  // Converted before the Windows cases are added, so those keep their separators as written;
  // "C:/Program Files/App" shows that a "/" stays unchanged there.
  for (auto& c : cases) c = {native(c.given), native(c.expected)};
#ifdef _WIN32
  cases.insert(cases.end(), {
      {"\\\\?\\C:\\x", "C:\\x"},
      {"\\\\?\\unc\\server\\share", "\\\\server\\share"},
      {"\\\\?\\Volume{0b1c}\\x", "\\\\?\\Volume{0b1c}\\x"},
      {"\\\\?\\UNCx", "\\\\?\\UNCx"},
      {"C:/Program Files/App", "C:/Program Files/App"},
  });
#endif
  for (const auto& c : cases) {
    EXPECT_EQ(CFilePath(c.given).str(), c.expected) << "from [" << c.given << "]";
  }
}

TEST(FilePath, AppendJoinsWithOneSeparator) {
  // The part before '|' is the base and the part after it is appended. Exactly one separator ends
  // up between them, an empty part still leaves a trailing separator, and two empty parts give "".
  const std::vector<Case> joins = {
      {"/opt/App|run.exe", "/opt/App/run.exe"},
      {"/opt/App/|run.exe", "/opt/App/run.exe"},
      {"/opt/App|/run.exe", "/opt/App/run.exe"},
      {"/opt/App|sub/run.exe", "/opt/App/sub/run.exe"},
      {"/opt/App|", "/opt/App/"},
      {"/opt/App/|", "/opt/App/"},
      {"|", ""},
  };
  for (const auto& c : joins) {
    const std::size_t bar = c.given.find('|');
    const CFilePath base(native(c.given.substr(0, bar)));
    CFilePath joined = base;
    joined.Append(native(c.given.substr(bar + 1)));
    EXPECT_EQ(joined.str(), native(c.expected)) << c.given;
    // Append changes only the copy it is called on.
    EXPECT_EQ(base.str(), native(c.given.substr(0, bar))) << "the copy changed its source";
  }
}

TEST(FilePath, TitleAndExtensionComeFromTheLastComponent) {
  // Only the last component counts, so the dot in "App.d" is ignored. The title runs up to the
  // last dot and the extension follows it. ".cache" has an empty title, and a trailing dot gives
  // an empty extension.
  const std::vector<std::vector<std::string>> cases = {
      // path, title, extension
      {"/opt/App/a.b.exe", "a.b", "exe"},
      {"run.exe", "run", "exe"},
      {"/opt/App.d/run", "run", ""},
      {"/opt/App/notes.my file", "notes.my file", ""},  // an extension holds no space
      {"/opt/App/.cache", "", "cache"},
      {"/opt/App/run.", "run", ""},
  };
  for (const auto& c : cases) {
    const CFilePath path(native(c[0]));
    EXPECT_EQ(path.GetTitle(), c[1]) << c[0];
    EXPECT_EQ(path.GetExtension(), c[2]) << c[0];
  }
}

#ifndef _WIN32
// Only "." and ".." segments change. ".." never climbs above "/", and a leading ".." of a relative
// path is dropped. "//" and a trailing "/" survive, except where a final "." is removed with its
// separator; names such as "..b" or "..." stay.
TEST(PathFunctions, CanonicalizeTouchesOnlyDotSegments) {
  const std::vector<Case> cases = {
      {"/a/b/../../..", "/"},
      {"../a/./b", "a/b"},
      {"a//./b/", "a//b/"},
      {"a/b/.", "a/b"},
      {"a/b/c/..", "a/b"},
      {"/a/..b/.c./...", "/a/..b/.c./..."},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::canonicalize_path(c.given), c.expected) << c.given;
}
#endif

}  // namespace
}  // namespace mendkit
