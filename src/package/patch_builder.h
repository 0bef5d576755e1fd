// The packer: builds a patch executable from the running program's own file
// and a source folder. Operations that can fail in the user's eyes return a
// text, empty on success; the first failure ends the build and is its final
// text. Refusals of the file layer after a file was opened are raised as
// FileError and end the build where it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "package/byte_stream.h"
#include "platform/file.h"

namespace mendkit {

struct ApplicationSettings;
struct DialogState;
class Reporter;

// The path a patch executable is written to: patcherName when given, else
// derived from the program's own path: the version goes before the first "."
// of the file name (after the name on Linux, whose programs have no
// extension); without a version, "<short name>  Patch Packer.exe" in the
// program's folder. Empty when none can be derived.
std::string patch_output_path(const std::string& ownPath, const std::string& patcherName,
                              const std::string& updateVersion, const std::string& shortName);

// Empty when a program file of this length can carry a payload: its offset
// must read back as a positive signed 32-bit value. Otherwise the refusal.
std::string check_program_file_size(std::uint64_t length, const std::string& path);

class PatchBuilder {
 public:
  // sourceProgram is the program file the patch is copied from: the running
  // program's own file, whose marker text is the settings' one; or, with
  // ownProgram false, another program (a patch base), whose marker is found
  // in its image. A Windows program as base makes the packer refuse names
  // a Windows installer would refuse or misread.
  PatchBuilder(DialogState& state, Reporter& reporter, const ApplicationSettings& settings,
               std::string sourceProgram, bool ownProgram = true);

  // Fills result with the final text; true only when the build completed.
  bool build_patch_executable(std::string& result);

  std::string append_patch_payload(platform::File& output);
  bool append_patch_header(platform::File& output, std::string& failure);
  // Writes one block; nothing during the counting pass.
  bool append_block(platform::File& output, const void* bytes, std::uint32_t count);
  std::string add_patch_folder(platform::File& output, std::string folder);
  std::string add_patch_file(platform::File& output, std::string fullPath,
                             std::uint64_t listedSize);

 private:
  std::string copy_own_image(platform::File& source, platform::File& output);
  std::string check_in_counting_pass(const std::string& fullPath, const std::string& storedName,
                                     std::uint64_t size) const;
  std::string write_file_blocks(platform::File& output, platform::File& input,
                                const std::string& name, const std::string& fullPath);
  void show_progress(const std::string& name, int percent);
  std::string append_payload_passes(platform::File& output);

  DialogState& state_;
  Reporter& reporter_;
  const ApplicationSettings& settings_;
  std::string sourceProgram_;
  bool ownProgram_ = true;
  bool windowsBase_ = false;  // the image copied is a Windows program
  bool writingPass_ = false;
  std::optional<BufferedFileSink> sink_;  // the output's blocks, written in large pieces
};

}  // namespace mendkit
