// The process's exit codes: how an unattended pack or install tells a script
// how it ended.
#pragma once

namespace mendkit::exit_code {

enum : int {
  kDone = 0,              // installed (or packed), records written
  kPackFailed = 1,        // an unattended pack built no patch
  kVersionRefused = 10,
  kNoInstallation = 11,   // no folder found, or it does not exist
  kApplicationRunning = 12,
  kPayloadDamaged = 13,
  kTargetRefused = 14,
  kFileError = 15,
  kRecordNotWritten = 16,
  kNotAPatch = 17,
  kNotEnoughSpace = 18,
  kBaseDiffers = 19,     // an installed file a delta applies to is not the one it was made for
  kNoDialog = 20,         // the dialog was needed but could not be shown
};

}  // namespace mendkit::exit_code
