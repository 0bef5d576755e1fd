// The texts every report shares: captions, system errors, the details block.
#include "core/reporting.h"

#include <cstdio>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "core/reporter.h"

namespace mendkit {

// The caption is the short name with " Patcher" after it, so a short name of "TK2009" gives
// "TK2009 Patcher".
std::string message_caption(const ApplicationSettings& settings) {
  return settings.applicationShortName + " Patcher";
}

std::string format_system_error(const std::string& message, platform::ErrorCode code) {
  char number[16];
  // The code is printed as eight upper-case hex digits of its unsigned value, so code 5 gives
  // "00000005" and the line reads "Error 0x00000005 - ...".
  std::snprintf(number, sizeof number, "%08X", static_cast<unsigned>(code));
  return message + "\n\nError 0x" + number + " - " + platform::system_error_text(code) + " ";
}

void report_system_error(Reporter& reporter, const std::string& message,
                         platform::ErrorCode code, const ApplicationSettings& settings) {
  reporter.message_box(format_system_error(message, code), message_caption(settings));
}

void log_patch_details(Reporter& reporter, const DialogState& state,
                       const ApplicationSettings& settings) {
  // The block is the heading, six detail records and a final "\n\n" record, with each record sent
  // to the reporter separately and in this order.
  reporter.debug_log("Patch Update Details:");
  reporter.debug_log("    Installation Folder: " + state.installationFolder);
  reporter.debug_log("    Current Version: " + state.currentVersion);
  reporter.debug_log("    Installed Executable: " + state.installedExecutable);
  reporter.debug_log("    Digital Partner: " + state.digitalPartner);
  reporter.debug_log("    Application Executable: " + settings.applicationExe);
  // The long and short names share one record, as "Tarnwick 2009 (TK2009)" with the default names.
  reporter.debug_log("    Application Name: " + settings.applicationLongName + " (" +
                     settings.applicationShortName + ")");
  reporter.debug_log("\n\n");
}

}  // namespace mendkit
