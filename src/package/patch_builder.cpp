#include "package/patch_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "core/reporter.h"
#include "core/reporting.h"
#include "core/version_triple.h"
#include "package/blocks.h"
#include "package/data_offset_marker.h"
#include "package/patch_format.h"
#include "package/stored_name.h"
#include "platform/directory.h"
#include "platform/path_separator.h"

namespace mendkit {

namespace {

constexpr std::uint64_t kLargestStoredFile = 0xFFFFFFFFu;
// The payload offset is read back as a signed 32-bit value and must be > 0.
constexpr std::uint64_t kLargestProgramFile = 0x7FFFFFFFu;

// Windows names its programs "name.exe" and accepts either separator; Linux
// programs carry no extension.
#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
constexpr bool kProgramsHaveExtensions = true;
#else
constexpr const char* kSeparators = "/";
constexpr bool kProgramsHaveExtensions = false;
#endif

bool has_extension(const std::string& name, const char* extension) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string tail = name.substr(dot);
  return std::equal(tail.begin(), tail.end(), extension, extension + std::char_traits<char>::length(extension),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

std::string join(const std::string& folder, const std::string& name) {
  return folder + platform::kPathSeparator + name;
}

}  // namespace

std::string patch_output_path(const std::string& ownPath, const std::string& patcherName,
                              const std::string& updateVersion, const std::string& shortName) {
  if (!patcherName.empty()) return patcherName;
  if (ownPath.empty()) return {};
  // The version goes before the first "." of the file name, never of a folder.
  const auto nameStart = ownPath.find_last_of(kSeparators) + 1;  // npos + 1 == 0
  const auto firstDot = ownPath.find('.', nameStart);
  if (firstDot == std::string::npos && kProgramsHaveExtensions) return {};
  if (!updateVersion.empty()) {
    if (firstDot == std::string::npos) return ownPath + " " + updateVersion;
    return ownPath.substr(0, firstDot) + " " + updateVersion + ownPath.substr(firstDot);
  }
  std::string path = ownPath.substr(0, nameStart) + shortName + "  Patch Packer.exe";
  if (path == ownPath) path += "-2";
  return path;
}

std::string check_program_file_size(std::uint64_t length, const std::string& path) {
  if (length <= kLargestProgramFile) return {};
  return "Unable to build from a program file of 2 GiB or more\nFile = " + path;
}

PatchBuilder::PatchBuilder(DialogState& state, Reporter& reporter,
                           const ApplicationSettings& settings, std::string sourceProgram,
                           bool ownProgram)
    : state_(state),
      reporter_(reporter),
      settings_(settings),
      sourceProgram_(std::move(sourceProgram)),
      ownProgram_(ownProgram) {}

bool PatchBuilder::build_patch_executable(std::string& result) {
  result.clear();
  if (state_.patchFolder.empty() || state_.patchExecutable.empty()) {
    result = "No executable selected";
    return false;
  }
  if (!state_.updateVersion.empty() && !parse_version_triple(state_.updateVersion)) {
    result = "Invalid version";
    return false;
  }
  const std::string& ownPath = sourceProgram_;
  platform::File source;
  platform::ErrorCode error = 0;
  if (!source.open(ownPath, platform::kReadExclusive, error)) {
    report_system_error(reporter_, "Unable to open this file for copying.", error);
    result = "Unable to open this file for copying";
    return false;
  }
  result = check_program_file_size(source.length(), ownPath);
  if (!result.empty()) return false;
  const std::string outputPath = patch_output_path(
      ownPath, state_.patcherName, state_.updateVersion, settings_.applicationShortName);
  if (outputPath.empty()) {
    result = "Invalid name for patcher exe";
    return false;
  }
  platform::File output;
  if (!output.open(outputPath, platform::kCreateExclusive, error)) {
    report_system_error(reporter_, "Unable to create new executable image.", error);
    result = "Unable to create new executable image.\n" + outputPath;
    return false;
  }
  output.make_executable();
  result = copy_own_image(source, output);
  if (result.empty()) result = append_patch_payload(output);
  if (!result.empty()) return false;
  result = std::string("Completed - ") + std::to_string(state_.filesDone) +
           (state_.filesDone == 1 ? " file added to patch executable"
                                  : " files added to patch executable");
  return true;
}

std::string PatchBuilder::copy_own_image(platform::File& source, platform::File& output) {
  const auto length = static_cast<std::uint32_t>(source.length());
  std::vector<std::uint8_t> image(length);
  if (source.read(image.data(), length) != length) return "Unable to read this file during copy";
  windowsBase_ = image.size() >= 2 && image[0] == 'M' && image[1] == 'Z';
  const std::string marker = ownProgram_ ? settings_.dataOffsetMarker : find_marker_text(image);
  if (!stamp_data_offset(image, marker, length)) {
    return "Error writing the exe data offset in the new executable image";
  }
  output.write(image.data(), image.size());
  return {};
}

std::string PatchBuilder::append_patch_payload(platform::File& output) {
  // Whatever the passes wrote reaches the file, also when a pass failed.
  sink_.emplace(output);
  std::string text = append_payload_passes(output);
  sink_->flush();
  sink_.reset();
  return text;
}

std::string PatchBuilder::append_payload_passes(platform::File& output) {
  state_.filesTotal = 0;
  state_.filesDone = 0;
  writingPass_ = false;
  std::string text = add_patch_folder(output, state_.patchFolder);
  if (!text.empty()) return text;
  state_.filesTotal = state_.filesDone;

  // The header and the count are written even for a folder without files,
  // so that the patch always loads and installs (as a patch of no files).
  writingPass_ = true;
  if (!append_patch_header(output, text)) return text;
  std::uint8_t count[4];
  put_le32(count, state_.filesTotal);
  append_block(output, count, sizeof count);
  state_.filesDone = 0;
  text = add_patch_folder(output, state_.patchFolder);
  if (!text.empty()) return text;
  if (state_.filesDone != state_.filesTotal) {
    return "The source folder changed while the patch was built (" +
           std::to_string(state_.filesTotal) + " files counted, " +
           std::to_string(state_.filesDone) + " written); please build again\nfolder = " +
           state_.patchFolder;
  }
  return {};
}

bool PatchBuilder::append_patch_header(platform::File& output, std::string& failure) {
  failure.clear();
  const PatchHeader header{state_.updateVersion,          settings_.applicationPatchVersion,
                           settings_.applicationLongName,  settings_.applicationShortName,
                           settings_.applicationExe,       settings_.minimumMajorVersion};
  for (const std::string* field : header.fields()) {
    append_block(output, field->c_str(), static_cast<std::uint32_t>(field->size() + 1));
  }
  return true;
}

bool PatchBuilder::append_block(platform::File& output, const void* bytes, std::uint32_t count) {
  if (!writingPass_) return true;
  if (sink_ && &sink_->file() == &output) {
    write_block(*sink_, bytes, count);
  } else {
    FileSink direct(output);
    write_block(direct, bytes, count);
  }
  return true;
}

std::string PatchBuilder::add_patch_folder(platform::File& output, std::string folder) {
  std::string current;
  if (!platform::get_current_directory(current)) {
    return "Error getting the current working directory";
  }
  if (!platform::set_current_directory(folder)) {
    return "Error setting current working directory.\nfolder = " + folder;
  }
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::list_current_directory(entries)) {
    return "Error adding files to add to patch\nfolder = " + folder;
  }
  for (const auto& entry : entries) {
    std::string text;
    if (entry.isFolder) {
      if (entry.name == "." || entry.name == ".." || has_extension(entry.name, ".app")) continue;
      text = add_patch_folder(output, join(folder, entry.name));
    } else {
      if (has_extension(entry.name, ".dmg")) continue;
      text = add_patch_file(output, join(folder, entry.name), entry.size);
    }
    if (!text.empty()) return text;
  }
  return {};
}

std::string PatchBuilder::check_in_counting_pass(const std::string& fullPath,
                                                 const std::string& storedName,
                                                 std::uint64_t size) const {
  if (platform::kPathSeparator != '\\') {
    // A backslash in a name made here would be stored as a folder separator
    // and the file installed elsewhere.
    if (fullPath.find('\\', state_.patchFolder.size()) != std::string::npos) {
      return "Unable to add a file whose name contains a backslash\nFile = " + fullPath;
    }
    // Names such as "a:b" (or "CON" for Windows) are fine here but refused
    // by the installer.
    if (!is_confined_name(storedName, windowsBase_ ? NameRules::windows : NameRules::linux)) {
      return "Unable to add a file whose name an installer would refuse\nFile = " + fullPath;
    }
    // Windows reads names in its own code page, not as Linux's UTF-8.
    if (windowsBase_ && std::any_of(storedName.begin(), storedName.end(),
                                    [](char c) { return static_cast<unsigned char>(c) > 127; })) {
      return "Unable to add a file whose name Windows would read differently\nFile = " + fullPath;
    }
  }
  if (size > kLargestStoredFile) {
    return "Unable to add a file of 4 GiB or more to a patch\nFile = " + fullPath;
  }
  return {};
}

std::string PatchBuilder::add_patch_file(platform::File& output, std::string fullPath,
                                         std::uint64_t listedSize) {
  std::string name = fullPath.substr(std::min(state_.patchFolder.size(), fullPath.size()));
  // Stored names always use backslashes, whatever platform built the patch.
  std::replace(name.begin(), name.end(), platform::kPathSeparator, '\\');
  ++state_.filesDone;
  reporter_.set_status_lines("Total files to be added " + std::to_string(state_.filesTotal),
                             "Adding file " + std::to_string(state_.filesDone) + ": " + name);
  // Files that cannot be stored are refused before anything of the payload
  // is written, and again here should a file have grown since.
  if (std::string refusal = check_in_counting_pass(fullPath, name, listedSize); !refusal.empty()) {
    return refusal;
  }
  if (!writingPass_) return {};

  append_block(output, name.c_str(), static_cast<std::uint32_t>(name.size() + 1));
  platform::File input;
  platform::ErrorCode error = 0;
  if (!input.open(fullPath, platform::kReadExclusive, error)) {
    const std::string text = "Error opening data file\nFile = " + fullPath;
    report_system_error(reporter_, text, error);
    return text;
  }
  return write_file_blocks(output, input, name, fullPath);
}

std::string PatchBuilder::write_file_blocks(platform::File& output, platform::File& input,
                                            const std::string& name, const std::string& fullPath) {
  if (state_.blockBuffer.empty()) state_.blockBuffer.resize(kDataBlockSize);
  const std::uint64_t length = input.length();
  if (length > kLargestStoredFile) {
    return "Unable to add a file of 4 GiB or more to a patch\nFile = " + fullPath;
  }
  const std::uint32_t blockCount = block_count_for(length);
  std::uint8_t countBytes[4];
  put_le32(countBytes, blockCount);
  append_block(output, countBytes, sizeof countBytes);
  std::uint64_t total = 0;
  for (std::uint32_t remaining = blockCount; remaining > 0; --remaining) {
    const std::size_t got = input.read(state_.blockBuffer.data(), kDataBlockSize);
    append_block(output, state_.blockBuffer.data(), static_cast<std::uint32_t>(got));
    total += got;
    if (remaining > 1) {
      show_progress(name, static_cast<int>(std::uint64_t{blockCount - remaining} * 100 / blockCount));
    }
    // The pause lets other programs at the disk while a pack runs; 0 packs
    // at full speed.
    if (state_.blockPauseMilliseconds > 0) {
      platform::sleep_milliseconds(state_.blockPauseMilliseconds);
    }
  }
  if (total != length) {
    return "Error reading/writing file blocks to patch executable\nFile = " + fullPath;
  }
  return {};
}

void PatchBuilder::show_progress(const std::string& name, int percent) {
  reporter_.set_status_lines("Total files to be added " + std::to_string(state_.filesTotal),
                             "Adding file " + std::to_string(state_.filesDone) + ": " + name + " (" +
                                 std::to_string(percent) + "%)");
}

}  // namespace mendkit
