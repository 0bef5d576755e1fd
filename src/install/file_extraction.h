// Writing one file record of the payload below the installation folder,
// with its progress on the status lines and its record in the debugger log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mendkit {

class BufferedFileSource;
class Reporter;
struct InstallRequest;
namespace platform {
class ReplacementFile;
}

// How one record's extraction ended.
struct ExtractionResult {
  std::string error;           // empty when the file was put in place
  bool targetRefused = false;  // the target could not be created or replaced
};

class FileExtraction {
 public:
  FileExtraction(const InstallRequest& request, std::uint32_t filesTotal);

  // Extracts the record at the source's position (index: zero-based) into
  // the installation folder followed by its stored name, creating missing
  // folders. The new content goes to a temporary file beside the target and
  // replaces it only when complete. A refusal of the file layer (a failed
  // write, an attribute reset) is raised as FileError.
  ExtractionResult extract_file(BufferedFileSource& source, std::uint32_t index);

 private:
  std::string copy_blocks(BufferedFileSource& source, platform::ReplacementFile& output,
                          std::uint32_t blockCount, std::uint32_t index,
                          const std::string& storedName);
  ExtractionResult refuse_create(const std::string& target, std::uint32_t code);
  void show_progress(std::uint32_t index, const std::string& storedName,
                     const std::string& suffix);

  const InstallRequest& request_;
  std::uint32_t filesTotal_;
  std::vector<std::uint8_t> buffer_;  // one bounded buffer for every file's blocks
};

// Creates folder and any missing parents; the climb ends at an existing
// folder or at a path without a parent. Failures other than an existing
// folder go to the debugger log only.
void create_folder_path(const std::string& folder, Reporter& reporter);

}  // namespace mendkit
