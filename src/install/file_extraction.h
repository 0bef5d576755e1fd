// Writing one file record of the payload below the installation folder,
// with its progress on the status lines and its record in the debugger log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "install/payload_walk.h"
#include "install/target_folders.h"
#include "package/data_block_decoder.h"
#include "platform/flush_pool.h"

namespace mendkit {

class BufferedFileSource;
struct InstallRequest;
namespace platform {
class HeldFolder;
class ReplacementFile;
}  // namespace platform

// How one record's extraction ended.
using ExtractionResult = RecordCheck;

// Whether a payload holds compressed data blocks, which extraction then
// reads through a DataBlockDecoder.
enum class DataBlocks { raw, someCompressed };

class FileExtraction {
 public:
  // root: the installation folder, held for the run. flushEachFile: each
  // new file is put on disk before finish() returns (else the caller flushes
  // the whole volume). blocks: what the payload check found the data blocks
  // to be.
  FileExtraction(const InstallRequest& request, const platform::HeldFolder& root,
                 std::uint32_t filesTotal, bool flushEachFile = true,
                 DataBlocks blocks = DataBlocks::raw);

  // Extracts the record at the source's position (index: zero-based) below
  // the installation folder, creating missing folders. The new content goes
  // to a temporary file beside the target and replaces it only when
  // complete. A refusal of the file layer (a failed write, an attribute
  // reset) is raised as FileError.
  ExtractionResult extract_file(BufferedFileSource& source, std::uint32_t index);

  // Waits until every file extracted is on disk, when each is flushed on
  // its own. A failed flush refuses its file as a failed create would.
  ExtractionResult finish();

 private:
  std::string copy_blocks(BufferedFileSource& source, platform::ReplacementFile& output,
                          std::uint32_t blockCount, std::uint32_t index,
                          const std::string& storedName);
  // The same for a payload that holds compressed blocks: each block read
  // whole, inflated when compressed, then gathered for writing.
  std::string copy_decoded_blocks(BufferedFileSource& source, platform::ReplacementFile& output,
                                  std::uint32_t blockCount, std::uint32_t index,
                                  const std::string& storedName);
  ExtractionResult refuse_create(const std::string& target, std::uint32_t code);
  void show_progress(std::uint32_t index, const std::string& storedName,
                     const std::string& suffix);

  const InstallRequest& request_;
  const platform::HeldFolder& root_;
  FolderChain folders_;  // the folders of the file before, still held
  std::uint32_t filesTotal_;
  // With flushEachFile: the new files, flushed by workers while the next
  // ones are written.
  std::unique_ptr<platform::FlushPool> flushing_;
  std::vector<std::uint8_t> buffer_;  // one bounded buffer for every file's blocks
  std::set<std::string> tidied_;      // folders whose leftovers are gone
  std::optional<DataBlockDecoder> decoder_;  // only for compressed payloads
};

}  // namespace mendkit
