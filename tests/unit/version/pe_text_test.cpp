// The PE reader's text tables: Windows-1252 both ways, its case folding, and
// Windows language identifiers for locale names, the same on every target.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "pe/codepage.h"
#include "pe/language.h"

namespace mendkit::pe {
namespace {

TEST(PeCodePage, BytesAndUnitsConvertBothWays) {
  struct Case {
    std::uint8_t byte;
    char16_t unit;
  };
  const Case cases[] = {
      {0x00, 0x0000}, {'A', u'A'},      {0x7F, 0x007F}, {0x80, 0x20AC},  // €
      {0x81, 0x0081},                                                   // undefined: kept
      {0x8A, 0x0160}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from_code_page(c.byte), c.unit) << "byte " << int{c.byte};
    EXPECT_EQ(to_code_page(c.unit), c.byte) << "unit " << int{c.unit};
  }
  for (const char16_t missing : {u'\u0100', u'\u4E2D', char16_t{0xD83D}, u'\uFFFF'}) {
    EXPECT_EQ(to_code_page(missing), '?') << "unit " << int{missing};
  }
}

TEST(PeCodePage, CaseFoldingTakesLettersToUpperCaseOnly) {
  const std::pair<char16_t, char16_t> cases[] = {
      {u'a', u'A'},     {u'z', u'Z'},     {u'A', u'A'},     {u'1', u'1'},
      {0x00E9, 0x00C9}, {0x00FE, 0x00DE}, {0x00F7, 0x00F7},  // ÷ is no letter
      {0x00FF, 0x0178}, {0x0161, 0x0160}, {0x0153, 0x0152}, {0x017E, 0x017D},
      {0x00DF, 0x00DF},  // ß has no single upper-case unit
  };
  for (const auto& [unit, folded] : cases) EXPECT_EQ(fold_case(unit), folded) << int{unit};
}

TEST(PeLanguage, LocaleNamesGiveWindowsLanguages) {
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"en_US.UTF-8", 0x0409}, {"en_GB", 0x0809},      {"de_DE", 0x0407},
      {"de_AT", 0x0C07},       {"de_CH@euro", 0x0807}, {"fr_CA.ISO-8859-1", 0x0C0C},
      {"de_BE", 0x0407},  // a territory not in the table: the language's main one
      {"DE_de", 0x0407},       {"ja", 0x0411},         {"zh_TW", 0x0404},
      {"C", 0x0409},           {"POSIX", 0x0409},      {"", 0x0409},
      {"xx_YY", 0x0409},
  };
  for (const auto& [name, language] : cases) {
    EXPECT_EQ(language_for_locale(name), language) << name;
  }
}

}  // namespace
}  // namespace mendkit::pe
