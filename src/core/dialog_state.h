// The program's working state, owned by the main dialog for its whole life.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/command_line.h"

namespace mendkit {

struct DialogState {
  std::string patchFolder;          // packer: folder whose files go into the patch
  std::string patchExecutable;      // packer: file name chosen in that folder
  std::string updateVersion;        // version the patch installs; "?" when unreadable
  std::string digitalPartner;       // installer: the installation record's partner
  std::string patcherName;          // packer: path of the patch executable to write
  std::uint32_t filesDone = 0;      // files handled so far in a run
  std::uint32_t filesTotal = 0;     // files of the run
  bool autoPack = false;            // pack at once during initialisation
  bool packerMode = false;          // true = packer, false = installer
  std::int32_t dataOffset = 0;      // payload offset: 0 unknown, -1 unreadable marker
  std::string currentVersion;       // installer: installed version
  std::string installationFolder;   // installer: folder of the installed application
  std::string installedExecutable;  // installer: file name of the installed executable
  unsigned blockPauseMilliseconds = 1;  // packer: pause after each data block
  std::optional<int> compressLevel = 0;  // packer: 0 (raw) to 22; none: not a level
  std::string deltaFrom;            // packer: the folder of the version being patched
  OptionMap options;                // the command line, parsed once
};

}  // namespace mendkit
