// Reading options from the command line and applying them to the settings
// and the dialog's state.
#include "core/command_line.h"

#include <string_view>

#include "core/application_settings.h"
#include "core/dialog_state.h"

namespace mendkit {

// "--help" counts as an option because its second character is "-", not a digit.
bool is_option_argument(const std::string& text) {
  return text.size() >= 2 && text[0] == '-' && !(text[1] >= '0' && text[1] <= '9');
}

bool help_requested(int argc, const char* const* argv) {
  // Each argument is compared whole, so "/?" is found even though it is not an option by
  // is_option_argument.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-help" || argument == "--help" || argument == "/?") return true;
  }
  return false;
}

void parse_command_line(OptionMap& options, int argc, const char* const* argv) {
  options.clear();
  // Holds the last option seen; loose arguments before any option find no entry and are dropped.
  std::string current;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (is_option_argument(argument)) {
      current = argument;
      std::string value;
      // A following option is never taken as a value; the option then gets one empty value.
      if (i + 1 < argc && !is_option_argument(argv[i + 1])) value = argv[++i];
      // try_emplace leaves an earlier entry untouched, yet current still moves on: "-a x -a y z"
      // gives "-a" the values "x" and "z", and "y" is lost.
      options.try_emplace(current, std::vector<std::string>{value});
    } else if (auto found = options.find(current); found != options.end()) {
      found->second.push_back(argument);
    }
  }
}

bool has_option(const OptionMap& options, const std::string& option) {
  return options.count(option) != 0;
}

std::string get_option_value(const OptionMap& options, const std::string& option,
                             std::size_t index) {
  const auto found = options.find(option);
  if (found == options.end() || index >= found->second.size()) return {};
  return found->second[index];
}

unsigned read_block_pause(const std::string& text) {
  constexpr unsigned kDefault = 1, kLongest = 1000;
  // Capping at four characters also keeps the decimal from overflowing; leading zeros still read,
  // so "0050" gives 50.
  if (text.empty() || text.size() > 4) return kDefault;
  unsigned value = 0;
  for (const char c : text) {
    // Any other character, a sign included, falls back to 1.
    if (c < '0' || c > '9') return kDefault;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // An out-of-range value is not clamped: "2500" gives 1, not 1000.
  return value <= kLongest ? value : kDefault;
}

std::optional<int> read_compress_level(const std::string& text) {
  constexpr int kHighest = 22;
  // Two digits at most, so "022" is refused although its value is 22; a bare option with its empty
  // value gives nothing too.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int level = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    level = level * 10 + (c - '0');
  }
  if (level > kHighest) return std::nullopt;
  return level;
}

void apply_command_line_options(const OptionMap& options, DialogState& state,
                                ApplicationSettings& settings) {
  if (has_option(options, kPackPatchDataOption)) {
    state.packerMode = true;
    state.autoPack = true;
  }
  const struct {
    const char* option;
    std::string* target;
  } copies[] = {
      {"-patch_folder", &state.patchFolder},
      {"-patch_executable", &state.patchExecutable},
      {"-patcher_name", &state.patcherName},
      {kDeltaFromOption, &state.deltaFrom},
      {"-application_patch_version", &settings.applicationPatchVersion},
      {"-application_long_name", &settings.applicationLongName},
      {"-application_short_name", &settings.applicationShortName},
      {"-application_exe", &settings.applicationExe},
      {"-minimum_major_version", &settings.minimumMajorVersion},
  };
  for (const auto& copy : copies) {
    // An option present without a value sets its target to the empty string.
    if (has_option(options, copy.option)) *copy.target = get_option_value(options, copy.option, 0);
  }
  if (has_option(options, "-block_pause_ms")) {
    state.blockPauseMilliseconds = read_block_pause(get_option_value(options, "-block_pause_ms", 0));
  }
  if (has_option(options, kCompressLevelOption)) {
    // A bad value replaces the default level 0 with nothing, so the build then refuses to start.
    state.compressLevel = read_compress_level(get_option_value(options, kCompressLevelOption, 0));
  }
  // Runs even without "-application_long_name", so the folder always follows the long name as it
  // stands.
  settings.recompute_default_folder_sub_path();
}

}  // namespace mendkit
