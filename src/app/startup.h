// The first steps of the dialog's initialisation: the default folder, the
// mode from the marker, and the command-line options.
#pragma once

#include <string>

namespace mendkit {

struct ApplicationSettings;
struct DialogState;

void decide_mode_and_options(DialogState& state, ApplicationSettings& settings);

// A plain-text account of the mode and settings, one "name: value" a line.
std::string describe_startup(const DialogState& state, const ApplicationSettings& settings);

}  // namespace mendkit
