/*
 * Tests the text of system-error messages and the caption of message boxes. format_system_error
 * appends the code as eight upper-case hex digits, then the platform's text for that code, then a
 * trailing space. message_caption follows the short name in the live settings, and
 * report_system_error passes both texts to the view.
 */
#include "core/reporting.h"

#include <gtest/gtest.h>

#include "core/application_settings.h"
#include "support/recording_view.h"

namespace mendkit {
namespace {

TEST(Reporting, SystemErrorTextHasTheFixedForm) {
  // Code 0 is tested too: even success must give a non-empty system text.
  for (const platform::ErrorCode code : {2u, 0u}) {
    const std::string systemText = platform::system_error_text(code);
    EXPECT_FALSE(systemText.empty()) << code;
    char number[16];
    std::snprintf(number, sizeof number, "%08X", code);
    EXPECT_EQ(format_system_error("Unable to open executable.", code),
              "Unable to open executable.\n\nError 0x" + std::string(number) + " - " + systemText +
                  " ");
  }
#ifndef _WIN32
  EXPECT_EQ(format_system_error("Unable to open executable.", 2),
            "Unable to open executable.\n\nError 0x00000002 - The system cannot find the file "
            "specified.\r\n ");
  EXPECT_EQ(format_system_error("x", 0),
            "x\n\nError 0x00000000 - The operation completed successfully.\r\n ");
#endif
  // A code above 0x7FFFFFFF still prints as eight unsigned hex digits.
  EXPECT_EQ(format_system_error("m", 0xE0001234u).substr(0, 19), "m\n\nError 0xE0001234");
}

TEST(Reporting, CaptionFollowsTheShortNameInForce) {
  test::SettingsGuard guard;
  EXPECT_EQ(message_caption(), "TK2009 Patcher");
  // A change to the global setting shows in the next caption, with no reload step.
  app_settings().applicationShortName = "DA";
  EXPECT_EQ(message_caption(), "DA Patcher");
  test::RecordingView view;
  report_system_error(view, "Unable to open executable.", 5);
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0].second, "DA Patcher");
  EXPECT_EQ(view.reports[0].first, format_system_error("Unable to open executable.", 5));
}

}  // namespace
}  // namespace mendkit
