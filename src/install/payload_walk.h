// Checking a payload's file records before anything is written: a damaged or
// hostile payload then updates nothing instead of half the installation.
#pragma once

#include <cstdint>
#include <string>

namespace mendkit {

class BufferedFileSource;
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
  bool compressedBlocks = false;  // the payload holds compressed data blocks
};

// Walks fileCount records from the source's position: for each a name block
// (whose name must be confined to the installation folder), a count block,
// and that many data blocks, each wholly inside the file. Data blocks are
// skipped, not read, until a compressed one shows up: then the records are
// walked again from the start, every block read, checked by the block rules
// (package/data_block_decoder.h) and, when compressed, inflated, so a
// damaged block is refused before the first write, as is a raw block that
// holds too few bytes (a flipped flag bit). Then every target's way from
// root is checked: a target that cannot be written where it goes refuses
// the run as a target that cannot be created would, box and all. Last, the
// volume must have room for what the run writes. The first fault gives the
// text extraction would end with at that record. What follows the last
// record (a signature, say) is not looked at. The source is left anywhere.
RecordCheck walk_payload(BufferedFileSource& source, std::uint32_t fileCount,
                         const platform::HeldFolder& root, Reporter& reporter,
                         const ApplicationSettings& settings);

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
