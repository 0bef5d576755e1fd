// The command line: options and their values, and how they are applied.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mendkit {

struct ApplicationSettings;
struct DialogState;

// Option text (with its leading "-", compared byte by byte) to its values.
// Every list holds at least one value, possibly empty.
using OptionMap = std::map<std::string, std::vector<std::string>>;

inline constexpr const char* kPackPatchDataOption = "-pack_patch_data";
inline constexpr const char* kInstallPatchDataOption = "-install_patch_data";
inline constexpr const char* kInstallFolderOption = "-install_folder";
inline constexpr const char* kLogOption = "-log";
inline constexpr const char* kPatchBaseOption = "-patch_base";
inline constexpr const char* kCompressLevelOption = "-compress_level";
inline constexpr const char* kDeltaFromOption = "-delta_from";

// True for a text of at least two characters that starts with "-" followed
// by anything but a decimal digit: "-5" and "-" are values, "-x" an option.
bool is_option_argument(const std::string& text);

// True when an argument after the program is "-help", "--help" or "/?",
// wherever it stands (even as another option's value): the usage text then
// wins over every other option.
bool help_requested(int argc, const char* const* argv);

// Fills options from the argument vector; argv[0], the program, is skipped.
// The first occurrence of a repeated option wins.
void parse_command_line(OptionMap& options, int argc, const char* const* argv);

bool has_option(const OptionMap& options, const std::string& option);

// The value at index of the option's list; empty when absent or too short.
std::string get_option_value(const OptionMap& options, const std::string& option,
                             std::size_t index);

// The pause after each packed block: "-block_pause_ms" read as a decimal
// from 0 to 1000; anything else, or no value, gives 1.
unsigned read_block_pause(const std::string& text);

// The packer's compression level: "-compress_level" read as a decimal of
// one or two digits from 0 to 22; nothing for any other text (the build
// then refuses to start).
std::optional<int> read_compress_level(const std::string& text);

// Copies the option values into the dialog's state and the settings, then
// recomputes the default folder from the (possibly new) long name.
void apply_command_line_options(const OptionMap& options, DialogState& state,
                                ApplicationSettings& settings);

}  // namespace mendkit
