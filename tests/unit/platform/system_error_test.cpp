/*
 * Checks that system error codes have message texts and, on non-Windows builds, that errno values
 * become the Windows-style codes and texts the rest of the program expects.
 */
#include "platform/system_error.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cerrno>

#include "platform/errno_codes.h"
#endif

namespace mendkit::platform {
namespace {

// Only the presence of a text is checked here, so the test holds on every platform whatever
// wording each one gives.
TEST(SystemError, KnownCodesHaveTextsUnknownOnesMayNot) {
  EXPECT_FALSE(system_error_text(error::kSuccess).empty());
  EXPECT_FALSE(system_error_text(error::kFileNotFound).empty());
  EXPECT_FALSE(system_error_text(error::kDiskFull).empty());
}

#ifndef _WIN32
TEST(SystemError, LinuxSpeaksWindowsCodes) {
  EXPECT_EQ(error_from_errno(ENOENT), error::kFileNotFound);
  EXPECT_EQ(error_from_errno(ENOTDIR), error::kPathNotFound);
  EXPECT_EQ(error_from_errno(EACCES), error::kAccessDenied);
  EXPECT_EQ(error_from_errno(EPERM), error::kAccessDenied);
  EXPECT_EQ(error_from_errno(EMFILE), error::kTooManyOpenFiles);
  EXPECT_EQ(error_from_errno(ENOSPC), error::kDiskFull);
  EXPECT_EQ(error_from_errno(ETXTBSY), error::kSharingViolation);
  EXPECT_EQ(error_from_errno(EEXIST), error::kFileExists);
  EXPECT_EQ(error_from_errno(EIO), error::kIoDevice);
}

// The Linux texts must match byte for byte, including the trailing carriage return and line feed;
// a code with no entry gives an empty string, not a generic message.
TEST(SystemError, LinuxTextsReadAsWindowsWrites) {
  EXPECT_EQ(system_error_text(0), "The operation completed successfully.\r\n");
  EXPECT_EQ(system_error_text(2), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(system_error_text(112), "There is not enough space on the disk.\r\n");
  EXPECT_EQ(system_error_text(424242), "");
}
#endif

}  // namespace
}  // namespace mendkit::platform
