// Which stored names the installer accepts: only those that stay below the
// installation folder, and on Windows only those Windows creates as given.
#include <gtest/gtest.h>

#include "package/stored_name.h"

namespace mendkit {
namespace {

TEST(ConfinedName, AcceptsOnlyPlainComponentsBelowTheFolder) {
  struct Case {
    const char* name;
    bool onLinux;
    bool onWindows;
  };
  const Case cases[] = {
      // Plain names, with either separator.
      {R"(\a.txt)", true, true}, {R"(\a\b\c.txt)", true, true}, {"/a/b.txt", true, true},
      {R"(\a..b)", true, true}, {R"(\CONSOLE)", true, true}, {R"(\COM0)", true, true},
      // Relative, empty or dot components, network paths, drives and streams.
      {"", false, false}, {"a.txt", false, false}, {R"(\)", false, false},
      {R"(\a\..\b)", false, false}, {R"(\..)", false, false}, {R"(\.\a)", false, false},
      {"/a/../b", false, false}, {R"(\\server\x)", false, false}, {R"(\a\\b)", false, false},
      {R"(\a\)", false, false}, {R"(\C:\x)", false, false}, {R"(\a:b)", false, false},
      // Devices and names Windows would trim.
      {R"(\CON)", true, false}, {R"(\nul.txt)", true, false}, {R"(\x\aux)", true, false},
      {R"(\com1)", true, false}, {R"(\LPT9.log)", true, false}, {R"(\con .txt)", true, false},
      {R"(\a.)", true, false}, {R"(\a )", true, false}, {R"(\...)", true, false},
      {R"(\a.\b)", true, false},
  };
  for (const auto& [name, onLinux, onWindows] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_confined_name(name, NameRules::linux), onLinux);
    EXPECT_EQ(is_confined_name(name, NameRules::windows), onWindows);
  }
}

}  // namespace
}  // namespace mendkit
