// Loading the patch header from the program's own file in installer mode.
#pragma once

#include <string>

namespace mendkit {

struct ApplicationSettings;
struct DialogState;
class Reporter;
class ByteSource;

// Loads the six header texts into updateVersion and the settings, each as
// soon as its block was read. A block that cannot be read leaves "?" (or an
// empty text for the executable and the minimum major version) and a status
// line saying so. A program whose marker gives no payload offset (0, or an
// unreadable marker) is treated as a header whose first block is missing:
// its own image is never read as a header.
void read_patch_header(DialogState& state, ApplicationSettings& settings, Reporter& reporter);

// The same, from the patch executable at programPath.
void load_patch_header(const std::string& programPath, DialogState& state,
                       ApplicationSettings& settings, Reporter& reporter);

// What the install run shows when the header it reads again is cut short.
void show_header_failure(Reporter& reporter);

}  // namespace mendkit
