// What an install run is given and what it gives back: plain values, so the
// run knows nothing of the dialog that starts it.
#pragma once

#include <cstdint>
#include <string>

#include "core/application_settings.h"

namespace mendkit {

class Reporter;

struct InstallRequest {
  Reporter& reporter;             // status lines, boxes and the debugger log
  ApplicationSettings settings;   // names, executable, minimum major version
  std::string programPath;        // the patch executable whose payload is installed
  std::int32_t dataOffset = 0;    // where its payload begins; not above 0: none
  std::string updateVersion;      // the header's version, written to the record
  std::string currentVersion;     // the installed version
  std::string installationFolder;
  std::string digitalPartner;     // the record's partner (post-update processing)
};

// How a run ended, beyond its final text: what an unattended install turns
// into its exit code.
enum class InstallOutcome {
  completed,         // installed, and both record values written
  recordNotWritten,  // installed, but a record value could not be written
  versionRefused,    // the version rules refused
  noFolder,          // the installation folder does not exist
  payloadDamaged,    // offset, own file, position, header, count, records, names
  baseDiffers,       // a file a delta record applies to is missing or another version
  targetRefused,     // a target could not be created or replaced
  notEnoughSpace,    // the volume has no room for the update
};

struct InstallResult {
  InstallOutcome outcome = InstallOutcome::payloadDamaged;
  std::string finalText;         // "Completed - ..." or what ended the run
  std::uint32_t filesDone = 0;   // files extracted without error
  std::uint32_t filesTotal = 0;  // files the payload announced
};

}  // namespace mendkit
