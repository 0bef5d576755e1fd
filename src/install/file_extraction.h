// Writing one planned file of the payload below the installation folder,
// with its progress on the status lines and its record in the debugger log.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "install/payload_check.h"
#include "install/target_folders.h"
#include "package/payload_plan.h"
#include "platform/flush_pool.h"

namespace mendkit {

class BufferedFileSource;
class DecodingThread;
class DeltaBases;
struct InstallRequest;
namespace platform {
class HeldFolder;
class ReplacementFile;
}  // namespace platform

// How one record's extraction ended.
using ExtractionResult = RecordCheck;

class FileExtraction {
 public:
  // root: the installation folder, held for the run. source: the payload,
  // read for raw plans; decoding: the decoded stream of compressed ones.
  // flushEachFile: each new file is put on disk before finish() returns
  // (else the caller flushes the whole volume). bases: the delta records'
  // checked targets; a record already current is counted and left alone,
  // one to be patched is made from its held old file and the record's
  // delta, read from source.
  FileExtraction(const InstallRequest& request, const platform::HeldFolder& root,
                 const PayloadPlan& plan, BufferedFileSource& source,
                 DecodingThread* decoding, bool flushEachFile = true,
                 DeltaBases* bases = nullptr);

  // Extracts the planned file index (zero-based) below the installation
  // folder, creating missing folders. The new content goes to a temporary
  // file beside the target and replaces it only when complete and, for a
  // compressed payload, decoded to exactly its planned size and hash. A
  // refusal of the file layer (a failed write, an attribute reset) is
  // raised as FileError.
  ExtractionResult extract_file(std::uint32_t index);

  // Waits until every file extracted is on disk, when each is flushed on
  // its own, and every replaced target is let go. A failed flush refuses
  // its file as a failed create would.
  ExtractionResult finish();

 private:
  std::string copy_blocks(const PlannedFile& file, platform::ReplacementFile& output,
                          std::uint32_t index);
  std::string copy_decoded(const PlannedFile& file, platform::ReplacementFile& output,
                           std::uint32_t index);
  std::string apply_delta(const PlannedFile& file, platform::ReplacementFile& output,
                          std::uint32_t index);
  ExtractionResult refuse_create(const std::string& target, std::uint32_t code);
  void show_progress(std::uint32_t index, const std::string& storedName,
                     const std::string& suffix);
  void show_block_progress(std::uint32_t index, const PlannedFile& file, std::uint32_t blocksDone);

  const InstallRequest& request_;
  const platform::HeldFolder& root_;
  const PayloadPlan& plan_;
  BufferedFileSource& source_;
  DecodingThread* decoding_;
  DeltaBases* bases_;
  FolderChain folders_;  // the folders of the file before, still held
  // With flushEachFile, the new files, flushed by workers while the next
  // ones are written; else the replaced targets, closed by them.
  const bool flushEachFile_;
  platform::FlushPool workers_;
  std::vector<std::uint8_t> buffer_;  // one bounded buffer for every raw file's blocks
  std::set<std::string> tidied_;      // folders whose leftovers are gone
};

}  // namespace mendkit
