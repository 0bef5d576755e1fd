// System error codes. Both platforms speak Windows error codes, so that every
// message the program shows reads the same wherever it runs.
#pragma once

#include <cstdint>
#include <string>

namespace mendkit::platform {

using ErrorCode = std::uint32_t;

// The codes the program produces or reacts to by name.
namespace error {
inline constexpr ErrorCode kSuccess = 0;
inline constexpr ErrorCode kFileNotFound = 2;
inline constexpr ErrorCode kPathNotFound = 3;
inline constexpr ErrorCode kTooManyOpenFiles = 4;
inline constexpr ErrorCode kAccessDenied = 5;
inline constexpr ErrorCode kInvalidHandle = 6;
inline constexpr ErrorCode kNotEnoughMemory = 8;
inline constexpr ErrorCode kInvalidData = 13;
inline constexpr ErrorCode kWriteProtect = 19;
inline constexpr ErrorCode kCrc = 23;
inline constexpr ErrorCode kSeek = 25;
inline constexpr ErrorCode kWriteFault = 29;
inline constexpr ErrorCode kReadFault = 30;
inline constexpr ErrorCode kSharingViolation = 32;
inline constexpr ErrorCode kLockViolation = 33;
inline constexpr ErrorCode kHandleEof = 38;
inline constexpr ErrorCode kHandleDiskFull = 39;
inline constexpr ErrorCode kNotSupported = 50;
inline constexpr ErrorCode kFileExists = 80;
inline constexpr ErrorCode kCannotMake = 82;
inline constexpr ErrorCode kInvalidParameter = 87;
inline constexpr ErrorCode kBadNetPath = 53;
inline constexpr ErrorCode kBrokenPipe = 109;
inline constexpr ErrorCode kDiskFull = 112;
inline constexpr ErrorCode kCallNotImplemented = 120;
inline constexpr ErrorCode kInsufficientBuffer = 122;
inline constexpr ErrorCode kInvalidName = 123;
inline constexpr ErrorCode kNegativeSeek = 131;
inline constexpr ErrorCode kDirNotEmpty = 145;
inline constexpr ErrorCode kBadPathname = 161;
inline constexpr ErrorCode kBusy = 170;
inline constexpr ErrorCode kAlreadyExists = 183;
inline constexpr ErrorCode kFilenameTooLong = 206;
inline constexpr ErrorCode kMoreData = 234;
inline constexpr ErrorCode kNoMoreItems = 259;
inline constexpr ErrorCode kStoppedOnSymlink = 681;
inline constexpr ErrorCode kDirectory = 267;
inline constexpr ErrorCode kNoAccess = 998;
inline constexpr ErrorCode kRegistryCorrupt = 1015;
inline constexpr ErrorCode kKeyDeleted = 1018;
inline constexpr ErrorCode kExceptionInService = 1064;
inline constexpr ErrorCode kIoDevice = 1117;
}  // namespace error

// The code of the calling thread's last failed system call.
ErrorCode last_error();

// The system's own text for a code, as the system gives it (Windows texts end
// with "\r\n"); empty when the system has no text for the code.
std::string system_error_text(ErrorCode code);

}  // namespace mendkit::platform
