// The table of Windows language identifiers and the locale environment.
#include "pe/language.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace mendkit::pe {

namespace {

struct Known {
  std::string_view locale;  // "ll" for a language's main territory, else "ll_TT"
  std::uint16_t language;
};

// The first entry of each language is its main territory.
constexpr Known kKnown[] = {
    {"en", 0x0409}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09},
    {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09},
    {"de", 0x0407}, {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07},
    {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"fr", 0x040C}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"fr_LU", 0x140C},
    {"es", 0x0C0A}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_AR", 0x2C0A},
    {"it", 0x0410}, {"it_IT", 0x0410}, {"it_CH", 0x0810},
    {"nl", 0x0413}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813},
    {"pt", 0x0416}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816},
    {"sv", 0x041D}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D},
    {"da", 0x0406}, {"nb", 0x0414}, {"no", 0x0414}, {"nn", 0x0814}, {"fi", 0x040B},
    {"is", 0x040F}, {"pl", 0x0415}, {"cs", 0x0405}, {"sk", 0x041B}, {"sl", 0x0424},
    {"hu", 0x040E}, {"ro", 0x0418}, {"hr", 0x041A}, {"sr", 0x081A}, {"bg", 0x0402},
    {"ru", 0x0419}, {"uk", 0x0422}, {"be", 0x0423}, {"el", 0x0408}, {"tr", 0x041F},
    {"et", 0x0425}, {"lv", 0x0426}, {"lt", 0x0427}, {"he", 0x040D}, {"ar", 0x0401},
    {"ja", 0x0411}, {"ko", 0x0412},
    {"zh", 0x0804}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04},
    {"zh_SG", 0x1004},
};

std::optional<std::uint16_t> known(std::string_view locale) {
  for (const Known& entry : kKnown) {
    // This is a linear search in table order, and a locale with no entry gives nothing.
    if (entry.locale == locale) return entry.language;
  }
  return std::nullopt;
}

std::string lower(std::string_view text) {
  std::string result(text);
  // The cast through unsigned char keeps bytes above 0x7F from reaching tolower as negative
  // values.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

std::uint16_t language_for_locale(std::string_view name) {
  // The codeset and modifier are cut first, so en_US.UTF-8@euro becomes en_US.
  name = name.substr(0, name.find_first_of(".@"));
  const std::size_t underscore = name.find('_');
  // The language is lowered and the territory raised, so DE_lu matches the de_LU entry.
  const std::string language = lower(name.substr(0, underscore));
  if (underscore != std::string_view::npos) {
    // A name with a territory is looked up whole first; de_BE is not in the table, so it falls
    // back to de and gives 0x0407.
    if (auto found = known(language + "_" + upper(name.substr(underscore + 1)))) return *found;
  }
  // "C", "POSIX", an empty name and unknown languages find no entry and give kDefaultLanguage.
  return known(language).value_or(kDefaultLanguage);
}

std::string_view locale_name_from_environment() {
  // LC_ALL comes before LC_MESSAGES, which comes before LANG, and an empty value counts as unset.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The view points into the environment's own string, so it holds only until the environment is
    // changed.
    if (value != nullptr && *value != '\0') return value;
  }
  // When none is set, the empty name leads language_for_locale to US English.
  return {};
}

}  // namespace mendkit::pe
