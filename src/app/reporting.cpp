/*
 * Builds the caption and text of system-error boxes, adding the error code as eight upper-case hex
 * digits and the system's text for it.
 */
#include "app/reporting.h"

#include <cstdio>

#include "app/application_settings.h"
#include "app/reporter.h"

namespace mendkit {

std::string message_caption() { return app_settings().applicationShortName + " Patcher"; }

std::string format_system_error(const std::string& message, platform::ErrorCode code) {
  char number[16];
  // Example: code 5 gives "00000005", so the text ends "Error 0x00000005 - <system text> ".
  std::snprintf(number, sizeof number, "%08X", static_cast<unsigned>(code));
  return message + "\n\nError 0x" + number + " - " + platform::system_error_text(code) + " ";
}

void report_system_error(Reporter& reporter, const std::string& message,
                         platform::ErrorCode code) {
  reporter.message_box(format_system_error(message, code), message_caption());
}

}  // namespace mendkit
