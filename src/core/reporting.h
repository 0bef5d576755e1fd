// The texts every report shares.
#pragma once

#include <string>

#include "core/application_settings.h"
#include "platform/system_error.h"

namespace mendkit {

class Reporter;
struct DialogState;

// "%s Patcher" with the application short name.
std::string message_caption(const ApplicationSettings& settings = app_settings());

// The message, a blank line, then "Error 0x%08X - %s " with the code and the
// system's text for it (which keeps its own line end), and one space.
std::string format_system_error(const std::string& message, platform::ErrorCode code);

// Shows format_system_error of message and code in a message box captioned
// with message_caption(): how a failed open or registry access is reported.
void report_system_error(Reporter& reporter, const std::string& message,
                         platform::ErrorCode code,
                         const ApplicationSettings& settings = app_settings());

// The "Patch Update Details:" block of the debugger log, eight records.
void log_patch_details(Reporter& reporter, const DialogState& state,
                       const ApplicationSettings& settings);

}  // namespace mendkit
