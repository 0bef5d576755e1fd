#include "unit/install/install_fixture.h"

#include <filesystem>

#include "install/install_run.h"
#include "package/patch_format.h"
#include "platform/path_separator.h"
#include "records/install_record.h"
#include "records/registry.h"

namespace mendkit::test {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kImageSize = 100;  // program bytes before the payload

// The bytes that follow the length field at a payload position (a
// compressed data block's flag taken off).
std::uint32_t length_at(const std::string& payload, std::size_t at) {
  return get_le32(reinterpret_cast<const std::uint8_t*>(payload.data() + at)) &
         ~kCompressedBlockFlag;
}

}  // namespace

std::string payload_bytes(const std::vector<PayloadFile>& files) {
  MemorySink sink;
  write_patch_header(sink, {"9.1.0", "9.1.0", "Tarnwick 2009", "TK2009", "tk.exe", "9"});
  write_count_block(sink, static_cast<std::uint32_t>(files.size()));
  for (const auto& file : files) {
    write_text_block(sink, file.name);
    write_count_block(sink, static_cast<std::uint32_t>(file.blocks.size()));
    for (const auto& block : file.blocks) {
      write_block(sink, block.data(), static_cast<std::uint32_t>(block.size()));
    }
  }
  return {sink.bytes().begin(), sink.bytes().end()};
}

std::vector<std::size_t> block_starts(const std::string& payload) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 4 <= payload.size(); at += 4 + length_at(payload, at)) {
    starts.push_back(at);
  }
  return starts;
}

std::string with_block(std::string payload, std::size_t block, const std::string& content) {
  const std::size_t at = block_starts(payload).at(block);
  payload.replace(at + 4, length_at(payload, at), content);
  return with_length(std::move(payload), block, static_cast<std::uint32_t>(content.size()));
}

std::string with_length(std::string payload, std::size_t block, std::uint32_t length) {
  const std::size_t at = block_starts(payload).at(block);
  put_le32(reinterpret_cast<std::uint8_t*>(payload.data() + at), length);
  return payload;
}

Tree tree_of(const std::string& folder) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    tree[fs::relative(entry.path(), folder).generic_string()] =
        entry.is_directory() ? "<folder>" : read_file(entry.path().string());
  }
  return tree;
}

InstallTest::InstallTest()
    : folder((machine.programFiles.path() / "Tarnwick 2009.v9").string()) {
  settings.applicationShortName = "Mk" + machine.scratch.name();
  machine.scratch.remove_afterwards(platform::kHkeyLocalMachine, InstallKeyPath(settings),
                                    kInstallRecordAccess);
  request.installationFolder = folder;
  request.updateVersion = "9.1.0";
  request.currentVersion = kOldVersion;
  request.dataOffset = kImageSize;
  reset({});
}

void InstallTest::reset(const Tree& files) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, content] : files) {
    fs::create_directories(fs::path(path(name)).parent_path());
    write_file(path(name), content);
  }
  WriteInstallVersion(kOldVersion, settings, reporter);
  WriteInstallFolder(kOldPath, settings, reporter);
  reporter.reports.clear();
}

std::string InstallTest::install(const std::string& payload, InstallRequest run) {
  const std::string patch = patchDir.file("patch 9.1.0.exe");
  write_file(patch, std::string(kImageSize, 'M') + payload);
  run.settings = settings;
  run.programPath = patch;
  result = install_patch(run);
  return result.finalText;
}

std::string InstallTest::path(const std::string& relative) const {
  std::string result = relative;
  for (char& c : result) c = c == '/' ? platform::kPathSeparator : c;
  return folder + platform::kPathSeparator + result;
}

std::pair<std::string, std::string> InstallTest::record() const {
  CRegistry registry;
  const bool open = registry.Connect(platform::kHkeyLocalMachine) &&
                    registry.OpenKey(InstallKeyPath(settings).c_str(), kInstallRecordAccess);
  const auto value = [&](const char* name) {
    std::string text;
    return open && registry.GetStringValue(name, text) ? text : "(none)";
  };
  return {value("Version"), value("Path")};
}

std::vector<std::string> InstallTest::debug_records() const {
  std::vector<std::string> records;
  for (const auto& report : reporter.of_kind(Report::Kind::debugLog)) {
    records.push_back(report.first);
  }
  return records;
}

}  // namespace mendkit::test
