// The usage text that -help shows: the two modes, every option with its
// meaning and default, the exit codes and the Linux environment variables.
#pragma once

#include <string>

namespace mendkit {

// The whole text, one line feed after each line. The usage line names the
// program by its file name; the environment variables that relocate the
// Linux stand-ins are listed when withEnvironment is true.
std::string usage_text(const std::string& programFileName, bool withEnvironment);

// What an exit code of an unattended install (or 20) means, as the usage
// text says it; empty for a code it does not list.
std::string exit_code_meaning(int code);

}  // namespace mendkit
