// The installed files a payload's delta records apply to: each read and
// hashed before the first write, and held against writers until replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "install/payload_check.h"
#include "package/payload_plan.h"
#include "platform/file.h"

namespace mendkit {

class Reporter;
struct ApplicationSettings;
namespace platform {
class HeldFolder;
}

class DeltaBases {
 public:
  enum class State {
    none,     // not a delta record
    patch,    // the old version: patched from its held file
    current,  // already the new version: left as it is
  };

  // Reads every delta record's target below root, by name from the held
  // folder and never through a link, and hashes it: the old version is
  // held open (readers shared, writers refused) until it is replaced; the
  // new one is left alone. A target that is missing, or matches neither,
  // refuses the run (baseDiffers) naming it; one that cannot be opened
  // refuses it as a target that cannot be replaced, but only once every
  // other target was found to be one of the two versions.
  RecordCheck check(const PayloadPlan& plan, const platform::HeldFolder& root, Reporter& reporter,
                    const ApplicationSettings& settings);

  State state(std::size_t index) const { return index < states_.size() ? states_[index] : State::none; }
  // The old file of a record to be patched, open for reading.
  platform::File& held(std::size_t index) { return held_[index]; }
  // Lets go of it once it is replaced (or the record failed).
  void release(std::size_t index) { held_[index].close(); }

 private:
  std::vector<State> states_;
  std::vector<platform::File> held_;
};

// "Unable to update <path>: it differs from the version this patch was made for"
std::string base_differs_text(const std::string& targetPath);

}  // namespace mendkit
