// The install run: checks the versions once more, reads the payload from the
// patch executable, writes every file into the installation folder, tidies
// digital-download executables and records the new version and folder.
#pragma once

#include <string>

namespace mendkit {

struct ApplicationSettings;
struct DialogState;
class BufferedFileSource;
class Reporter;

// Installs the payload of the patch executable at programPath and returns
// the final text: "Completed - %d file(s) updated." or what ended the run.
// A run that fails writes no record; files it replaced stay replaced.
std::string install_patch(DialogState& state, const ApplicationSettings& settings,
                          Reporter& reporter, const std::string& programPath);

// From the payload's start: skips the header, reads the file count, checks
// every record, extracts them in order and runs the post-update processing.
// Empty on success, else the error text.
std::string read_patch_data(BufferedFileSource& source, DialogState& state,
                            const ApplicationSettings& settings, Reporter& reporter);

}  // namespace mendkit
