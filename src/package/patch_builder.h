// The packer: builds a patch executable from a program file and a source
// folder. The build takes a request value and returns its result value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/application_settings.h"
#include "package/patch_naming.h"

namespace mendkit {

class Reporter;

// What a build needs. The settings give header fields 2 to 6 and the
// message-box caption; the program file is copied whole, with its marker
// stamped, in front of the payload.
struct PackRequest {
  Reporter& reporter;
  std::string patchFolder;      // the folder whose files go into the patch
  std::string patchExecutable;  // the executable chosen in it; must not be empty
  std::string patcherName;      // the patch's path; empty: derived from the program's
  std::string updateVersion;    // header field 1; three integers when not empty
  ApplicationSettings settings;
  // The program file the patch is copied from: the running program's own
  // (its marker text is the settings' one) or, with programIsOwn false,
  // another program, a patch base, whose marker is found in its image. A
  // Windows program as base makes the packer refuse names a Windows
  // installer would refuse or misread.
  std::string programPath;
  bool programIsOwn = true;
  unsigned blockPauseMilliseconds = 1;  // after each data block; 0 packs at full speed
  // 0 stores every data block raw (the payload of every earlier packer);
  // 1 to 9 stores a block compressed at that zlib level when that makes it
  // smaller, compressing on worker threads. None: the "-compress_level"
  // value was no level, and the build refuses to start.
  std::optional<int> compressLevel = 0;
  // The folder of the version being patched: files identical to its own
  // are left out, changed ones carried as deltas against them. Empty: none.
  std::string deltaFrom;
};

struct PackResult {
  bool built = false;          // true only when the build completed
  std::string finalText;       // "Completed - ..." or what ended the build
  std::uint32_t filesDone = 0;   // files the last pass handled
  std::uint32_t filesTotal = 0;  // files the counting pass found
};

// Operations that can fail in the user's eyes end the build with a text;
// refusals of the file layer after a file was opened are raised as
// FileError and end the build where it stands, leaving what was written.
PackResult build_patch_executable(const PackRequest& request);

}  // namespace mendkit
