// Checking a payload's plan before anything is written: a damaged or
// hostile payload, a target that cannot be written where it goes, or a
// volume without room then updates nothing instead of half the installation.
#pragma once

#include <cstdint>
#include <string>

#include "package/payload_plan.h"

namespace mendkit {

class Reporter;
struct ApplicationSettings;
namespace platform {
class HeldFolder;
}

// What stopped a record: its text (empty: nothing did), and whether its
// target could not be created or replaced (rather than the payload damaged).
struct RecordCheck {
  std::string error;
  bool targetRefused = false;
  bool spaceShort = false;  // the volume has no room for the update
  bool baseDiffers = false; // a delta record's target is not the version it applies to
};

class DeltaBases;

// The text a fault of the payload's reading ends the run with: the very
// text extraction would have ended with at that record.
std::string plan_fault_text(const PlanFault& fault, const std::string& installationFolder);

// Every planned target's way from root: a target that cannot be written
// where it goes refuses the run as a target that cannot be created would,
// box and all. Then the volume must have room for what the run writes.
// bases: the delta records' targets, checked and held already; one that is
// current takes nothing, one to be patched only its new size.
RecordCheck check_targets(const PayloadPlan& plan, const platform::HeldFolder& root,
                          Reporter& reporter, const ApplicationSettings& settings,
                          const DeltaBases* bases = nullptr);

// The refusal of a target that cannot be created or replaced: a box with
// the system's text for code, and the run's text.
RecordCheck refuse_target(const std::string& targetPath, std::uint32_t code, Reporter& reporter,
                          const ApplicationSettings& settings);

// The texts of the faults a record can have; index is zero-based.
std::string name_read_failure(std::uint32_t index);
std::string name_refusal(std::uint32_t index, const std::string& storedName);
std::string block_count_failure(const std::string& targetPath);
std::string data_block_failure(std::uint32_t index);

// The installation folder followed directly by the stored name, as a path
// of this platform.
std::string target_path_for(const std::string& installationFolder, const std::string& storedName);

}  // namespace mendkit
