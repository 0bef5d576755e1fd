// Writing one file record of the payload below the installation folder,
// with its progress on the status lines and its record in the debugger log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mendkit {

class BufferedFileSource;
class Reporter;
struct DialogState;
namespace platform {
class ReplacementFile;
}

class FileExtraction {
 public:
  FileExtraction(DialogState& state, Reporter& reporter);

  // Extracts the record at the source's position into installationFolder
  // followed by its stored name, creating missing folders. The new content
  // goes to a temporary file beside the target and replaces it only when
  // complete. Empty on success, else the error text; a refusal of the file
  // layer (a failed write, an attribute reset) is raised as FileError.
  std::string extract_file(BufferedFileSource& source);

 private:
  std::string copy_blocks(BufferedFileSource& source, platform::ReplacementFile& output,
                          std::uint32_t blockCount, const std::string& storedName);
  std::string refuse_create(const std::string& target, std::uint32_t code);
  void show_progress(const std::string& storedName, const std::string& suffix);

  DialogState& state_;
  Reporter& reporter_;
  std::vector<std::uint8_t> buffer_;  // one bounded buffer for every file's blocks
};

// Creates folder and any missing parents; the climb ends at an existing
// folder or at a path without a parent. Failures other than an existing
// folder go to the debugger log only.
void create_folder_path(const std::string& folder, Reporter& reporter);

}  // namespace mendkit
