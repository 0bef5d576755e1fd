// Which stored names the installer accepts: only those that stay below the
// installation folder, and on Windows only those Windows creates as given.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "package/stored_name.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/code_page_text.h"
#endif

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
      {R"(\a..b)", true, true}, {R"(\CONSOLE)", true, true}, {R"(\COM10)", true, true},
      {R"(\~mk0123456789abcde.tmp)", true, true}, {R"(\~mk0123456789abcdeg.tmp)", true, true},
      // Relative, empty or dot components, network paths, drives and streams.
      {"", false, false}, {"a.txt", false, false}, {R"(\)", false, false},
      {R"(\a\..\b)", false, false}, {R"(\..)", false, false}, {R"(\.\a)", false, false},
      {"/a/../b", false, false}, {R"(\\server\x)", false, false}, {R"(\a\\b)", false, false},
      {R"(\a\)", false, false}, {R"(\C:\x)", false, false}, {R"(\a:b)", false, false},
      // Devices and names Windows would trim.
      {R"(\CON)", true, false}, {R"(\nul.txt)", true, false}, {R"(\x\aux)", true, false},
      {R"(\com1)", true, false}, {R"(\LPT9.log)", true, false}, {R"(\con .txt)", true, false},
      {R"(\a.)", true, false}, {R"(\a )", true, false}, {R"(\...)", true, false},
      {R"(\a.\b)", true, false}, {R"(\COM0)", true, false}, {R"(\lpt0.txt)", true, false},
      {R"(\CONIN$)", true, false}, {R"(\conout$.log)", true, false}, {R"(\con..txt)", true, false},
      // Installer temporaries: exact on Linux, any letter case on Windows.
      {R"(\~mk0123456789abcdef.tmp)", false, false}, {R"(\a\~mk00000000000000ff.tmp)", false, false},
      {R"(\~MK0123456789ABCDEF.TMP)", true, false},
  };
  for (const auto& [name, onLinux, onWindows] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_confined_name(name, NameRules::linux), onLinux);
    EXPECT_EQ(is_confined_name(name, NameRules::windows), onWindows);
  }
  // NAME_MAX bytes, or 255 UTF-16 units, per component; the whole may be longer.
  const std::string longest(kLongestComponent, 'a');
  const std::pair<std::string, bool> lengths[] = {
      {"\\" + longest, true}, {"\\" + longest + "a", false}, {"\\" + longest + "\\" + longest, true}};
  for (const auto& [name, accepted] : lengths) {
    EXPECT_TRUE(is_confined_name(name, NameRules::linux)) << name.size();
    EXPECT_EQ(name_fits_platform(name, NameRules::linux), accepted) << name.size();
    EXPECT_EQ(name_fits_platform(name, NameRules::windows), accepted) << name.size();
  }
}

TEST(ConfinedName, TemporaryNamesFollowTheRulesLetterCase) {
  struct Case {
    const char* component;
    bool onLinux;
    bool onWindows;
  };
  const Case cases[] = {
      {"~mk0123456789abcdef.tmp", true, true}, {"~MK0123456789abcdef.Tmp", false, true},
      {"~mk0123456789ABCDEF.tmp", false, true}, {"~mk0123456789abcdef.tmp.txt", false, false},
      {"~mk0123456789abcdeg.tmp", false, false}, {"x~mk0123456789abcdef.tmp", false, false},
  };
  for (const auto& [component, onLinux, onWindows] : cases) {
    SCOPED_TRACE(component);
    EXPECT_EQ(is_temporary_name(component, NameRules::linux), onLinux);
    EXPECT_EQ(is_temporary_name(component, NameRules::windows), onWindows);
  }
}

// Windows rules on the text Windows makes of a name: separators and lengths
// are those of UTF-16, so a double-byte character is one character.
TEST(ConfinedName, WindowsRulesReadUtf16) {
  const std::u16string longest(kLongestComponent, u'\u8868');
  struct Case {
    std::u16string name;
    bool accepted;
  };
  const Case cases[] = {
      // cp932 stores U+8868 as 0x95 0x5C: one character, no separator in it.
      {u"\\\u8868", true}, {u"\\\u8868\\..", false}, {u"\\\u8868.", false},
      {u"\\" + longest + u"a", true},  // confined; too long is told apart
      {u"\\COM\u00B9", false}, {u"\\Com\u00B2.log", false}, {u"\\lpt\u00B3 .txt", false},
      {u"\\COM\u2074", true}, {u"\\x\\con .txt", false}, {u"\\Nul", false},
      {u"\\caf\u00E9.txt", true}, {u"\\a\uFF1Ab", true}, {u"\\a:b", false},
      {u"\\~mK0123456789AbCdEf.tMp", false}, {std::u16string(u"\\a\0b", 4), false}, {u"", false},
  };
  for (const auto& [name, accepted] : cases) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(is_confined_windows_name(name), accepted);
  }
  EXPECT_TRUE(windows_name_fits(u"\\" + longest));
  EXPECT_FALSE(windows_name_fits(u"\\" + longest + u"a"));
}

TEST(ConfinedName, ParentFolderNeverSplitsADoubleByteCharacter) {
  // Lead bytes of cp932; 0x95 0x5C is one character there.
  const LeadByteTest cp932 = [](unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  };
  const LeadByteTest singleByte = [](unsigned char) { return false; };
  struct Case {
    std::string path;
    LeadByteTest leadBytes;
    std::string parent;
  };
  const Case cases[] = {
      {"C:\\a\\b.txt", cp932, "C:\\a"}, {"/a/b", singleByte, "/a"}, {"b.txt", cp932, ""},
      {"C:\\a\\\x95\\", cp932, "C:\\a"}, {"C:\\a\\\x95\\", singleByte, "C:\\a\\\x95"},
      {"C:\\\x95\\\\x", cp932, "C:\\\x95\\"}, {"\\a\x95", cp932, ""},
  };
  for (const auto& [path, leadBytes, parent] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(parent_folder_of(path, leadBytes), parent);
  }
}

#ifdef _WIN32
// The installer's own reading of a name: MultiByteToWideChar, which refuses a
// sequence the code page does not define. cp932 is asked for by number, as
// wine's ANSI code page (1252) defines every byte.
TEST(ConfinedName, WindowsNamesConvertFromTheCodePage) {
  struct Case {
    const char* name;
    bool converts;
    bool confined;
  };
  const Case cases[] = {
      {"\\\x95\\.txt", true, true},  // U+8868: its second byte is 0x5C
      {"\\a\\\x95\\", true, true}, {"\\a\x81", false, false},  // a lead byte without its trail
      {"\\\x85\x40", false, false},   // undefined in cp932
  };
  for (const auto& [name, converts, confined] : cases) {
    SCOPED_TRACE(name);
    std::u16string wide;
    EXPECT_EQ(platform::code_page_to_utf16(932, name, wide), converts);
    EXPECT_EQ(converts && is_confined_windows_name(wide), confined);
  }
  if (GetACP() != 1252) GTEST_SKIP() << "the rest needs ANSI code page 1252";
  EXPECT_TRUE(is_confined_name("\\caf\xE9.txt"));
  EXPECT_FALSE(is_confined_name("\\COM\xB9.txt"));  // 0xB9 is the superscript one
}
#endif

}  // namespace
}  // namespace mendkit
