/*
 * Tests the command-line parser and the step that copies parsed options into the dialog state and
 * application settings. The parse helper puts a program name first and seeds the map with a
 * leftover entry, so every parse also checks that argv[0] is skipped and that earlier map content
 * is cleared. The apply helper runs parse and then apply_command_line_options on a default
 * DialogState and ApplicationSettings. The tests cover which tokens count as options, repeated and
 * empty options, unknown options, every setting option, the block pause range and the defaults.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include "core/application_settings.h"
#include "core/dialog_state.h"

namespace mendkit {
namespace {

OptionMap parse(std::vector<const char*> arguments) {
  // The program name goes in the first slot, as in a real argv; no test expects it to appear as a
  // key or value.
  arguments.insert(arguments.begin(), "mendkit.exe");
  // This entry must not survive parsing; the test of stray values checks that the map ends with
  // exactly one key.
  OptionMap options{{"-stale", {"left over"}}};
  // arguments.data() gives the const char** form of argv, and the size is cast to int to serve as
  // argc.
  parse_command_line(options, static_cast<int>(arguments.size()), arguments.data());
  return options;
}

// Holds both objects that apply_command_line_options writes into, so a test can read the dialog
// fields and the settings from one return value.
struct Applied {
  DialogState state;
  ApplicationSettings settings;
};

Applied apply(std::vector<const char*> arguments) {
  Applied result;
  // The options are stored in the state first and then passed by reference along with that state,
  // so state.options and the applied fields come from the same parse.
  result.state.options = parse(std::move(arguments));
  apply_command_line_options(result.state.options, result.state, result.settings);
  return result;
}

// An option is a minus followed by at least one character that is not a decimal digit: "--"
// qualifies, while "-" alone, "-5" and "-0x" do not, and a minus later in the token does not
// count.
TEST(CommandLine, OptionArgumentsStartWithMinusAndANonDigit) {
  EXPECT_TRUE(is_option_argument("-x"));
  EXPECT_TRUE(is_option_argument("--"));
  EXPECT_TRUE(is_option_argument("-patch_folder"));
  EXPECT_FALSE(is_option_argument("-"));
  EXPECT_FALSE(is_option_argument("-5"));
  EXPECT_FALSE(is_option_argument("-0x"));
  EXPECT_FALSE(is_option_argument("x-"));
  EXPECT_FALSE(is_option_argument(""));
}

// A later repeat is dropped whole, its values included, so the single key keeps exactly one value.
TEST(CommandLine, FirstOccurrenceOfARepeatedOptionWins) {
  const auto options = parse({"-patch_folder", "C:\\one", "-patch_folder", "C:\\two"});
  EXPECT_EQ(options.size(), 1u);
  EXPECT_EQ(get_option_value(options, "-patch_folder", 0), "C:\\one");
  EXPECT_EQ(options.at("-patch_folder").size(), 1u);
}

// With no value between two options, -patch_folder is still present but sets patchFolder to an
// empty string, and the next option keeps its own value.
TEST(CommandLine, OptionFollowedByOptionGetsAnEmptyValue) {
  const auto applied = apply({"-patch_folder", "-patch_executable", "game.exe"});
  EXPECT_TRUE(has_option(applied.state.options, "-patch_folder"));
  EXPECT_EQ(applied.state.patchFolder, "");
  EXPECT_EQ(applied.state.patchExecutable, "game.exe");
}

// "-1" fails the option test, so it is taken as the value and copied as text, with no numeric
// parsing.
TEST(CommandLine, MinusDigitIsAValue) {
  const auto applied = apply({"-minimum_major_version", "-1"});
  EXPECT_EQ(applied.settings.minimumMajorVersion, "-1");
}

// Values that come before any option have no key and are dropped; values after an option stay with
// it in order, and get_option_value returns an empty string for an index out of range or an absent
// key.
TEST(CommandLine, ValuesBeforeTheFirstOptionAreIgnoredAndExtraValuesKept) {
  const auto options = parse({"stray", "-patch_folder", "C:\\a", "extra", "more"});
  EXPECT_EQ(options.size(), 1u);  // the map was cleared of earlier content too
  EXPECT_EQ(options.at("-patch_folder"), (std::vector<std::string>{"C:\\a", "extra", "more"}));
  EXPECT_EQ(get_option_value(options, "-patch_folder", 0), "C:\\a");
  EXPECT_EQ(get_option_value(options, "-patch_folder", 5), "");
  EXPECT_EQ(get_option_value(options, "-absent", 0), "");
}

// -pack_patch_data sets both packerMode and autoPack; the "now" after it is stored as its value,
// and -patcher_name is still parsed correctly.
TEST(CommandLine, ValueAfterPackPatchDataIsConsumed) {
  const auto applied = apply({"-pack_patch_data", "now", "-patcher_name", "out.exe"});
  EXPECT_TRUE(applied.state.packerMode);
  EXPECT_TRUE(applied.state.autoPack);
  EXPECT_EQ(get_option_value(applied.state.options, "-pack_patch_data", 0), "now");
  EXPECT_EQ(applied.state.patcherName, "out.exe");
}

// Keys match exactly: -Patch_Folder leaves patchFolder at its default, and an unknown key is kept
// in the map but changes nothing.
TEST(CommandLine, OptionsAreCaseSensitiveAndUnknownOnesIgnored) {
  const auto applied = apply({"-Patch_Folder", "C:\\x", "-whatever", "1"});
  EXPECT_EQ(applied.state.patchFolder, "");
  EXPECT_TRUE(has_option(applied.state.options, "-whatever"));
  EXPECT_FALSE(applied.state.packerMode);
}

TEST(CommandLine, EverySettingOptionIsApplied) {
  const auto applied = apply({"-application_patch_version", "9.2.1", "-application_long_name",
                              "Tarnwick Gold", "-application_short_name", "TKG",
                              "-application_exe", "tkg.exe", "-minimum_major_version", "8",
                              "-patch_folder", "C:\\src", "-patch_executable", "tkg.exe",
                              "-patcher_name", "C:\\out\\p.exe"});
  EXPECT_EQ(applied.settings.applicationPatchVersion, "9.2.1");
  EXPECT_EQ(applied.settings.applicationLongName, "Tarnwick Gold");
  EXPECT_EQ(applied.settings.applicationShortName, "TKG");
  EXPECT_EQ(applied.settings.applicationExe, "tkg.exe");
  EXPECT_EQ(applied.settings.minimumMajorVersion, "8");
  EXPECT_EQ(applied.state.patchFolder, "C:\\src");
  EXPECT_EQ(applied.state.patchExecutable, "tkg.exe");
  EXPECT_EQ(applied.state.patcherName, "C:\\out\\p.exe");
  // The sub-path is derived from the long name under Larkmoor with a backslash; for example,
  // "Tarnwick Gold" gives Larkmoor\Tarnwick Gold.
  EXPECT_EQ(applied.settings.defaultFolderSubPath, "Larkmoor\\Tarnwick Gold");
  EXPECT_FALSE(applied.state.autoPack);
}

// The presence of the option alone overwrites the default: with no value, the field becomes empty
// rather than keeping tk.exe.
TEST(CommandLine, AnOptionWithoutValueEmptiesItsSetting) {
  const auto applied = apply({"-application_exe"});
  EXPECT_EQ(applied.settings.applicationExe, "");
}

// Only plain decimal digits with a value of at most 1000 are accepted, leading zeros included
// ("0007" gives 7). Overflow, a sign, a space, a suffix, a missing value, an option in the value
// slot, or no option at all each give 1.
TEST(CommandLine, BlockPauseIsADecimalFrom0To1000ElseOne) {
  const struct {
    std::vector<const char*> arguments;
    unsigned expected;
  } cases[] = {
      {{}, 1},
      {{"-block_pause_ms", "0"}, 0},
      {{"-block_pause_ms", "25"}, 25},
      {{"-block_pause_ms", "1000"}, 1000},
      {{"-block_pause_ms", "0007"}, 7},
      {{"-block_pause_ms", "1001"}, 1},
      {{"-block_pause_ms", "99999999999"}, 1},
      {{"-block_pause_ms", "-5"}, 1},
      {{"-block_pause_ms", " 5"}, 1},
      {{"-block_pause_ms", "5ms"}, 1},
      {{"-block_pause_ms"}, 1},
      {{"-block_pause_ms", "-pack_patch_data"}, 1},
  };
  for (const auto& c : cases) {
    // The streamed text names the failing case by its value, or "(none)" when the case has no
    // value.
    EXPECT_EQ(apply(c.arguments).state.blockPauseMilliseconds, c.expected)
        << (c.arguments.size() > 1 ? c.arguments[1] : "(none)");
  }
}

// With no options, defaultFolderSubPath is derived from the default long name in the same way as
// from a given one.
TEST(CommandLine, DefaultsStandWithoutOptions) {
  const auto applied = apply({});
  EXPECT_EQ(applied.settings.applicationShortName, "TK2009");
  EXPECT_EQ(applied.settings.applicationLongName, "Tarnwick 2009");
  EXPECT_EQ(applied.settings.applicationExe, "tk.exe");
  EXPECT_EQ(applied.settings.applicationPatchVersion, "9.0.0");
  EXPECT_EQ(applied.settings.minimumMajorVersion, "9");
  EXPECT_EQ(applied.settings.defaultFolderSubPath, "Larkmoor\\Tarnwick 2009");
}

}  // namespace
}  // namespace mendkit
