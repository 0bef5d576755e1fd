/*
 * Builds payload bytes for the install tests and runs install_patch against a fixture
 * installation. payload_bytes writes plain blocks, while stream_payload_bytes feeds each file's
 * joined blocks to StreamPayloadWriter. block_starts walks the length fields, which lets
 * with_block, with_length and resealed edit a payload in place and then restore its checksums.
 * InstallTest puts its folder under the isolated machine's program files and gives the record a
 * short name from the scratch name. reset must run before each case, and install writes the patch
 * file and keeps the run's result.
 */
#include "unit/install/install_fixture.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include "install/install_run.h"
#include "package/checksum.h"
#include "package/patch_format.h"
#include "package/stream_payload_writer.h"
#include "package/zstd_stream.h"
#include "platform/path_separator.h"
#include "records/install_record.h"
#include "records/registry.h"

namespace mendkit::test {

namespace fs = std::filesystem;

namespace {

// Used both as the filler written before the payload and as request.dataOffset, so the run starts
// reading exactly where the payload begins.
constexpr std::size_t kImageSize = 100;  // program bytes before the payload

// The bytes that follow the length field at a payload position (a stream
// block's flag taken off).
std::uint32_t length_at(const std::string& payload, std::size_t at) {
  // The mask removes the stream flag, so a flagged length still gives the block's true size.
  return get_le32(reinterpret_cast<const std::uint8_t*>(payload.data() + at)) & ~kStreamBlockFlag;
}

const PatchHeader kHeader = {"9.1.0", "9.1.0", "Tarnwick 2009", "TK2009", "tk.exe", "9"};

// Views count bytes of text from position at without copying; the string must outlive the span.
std::span<const std::uint8_t> bytes_of(const std::string& text, std::size_t at, std::size_t count) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()) + at, count};
}

}  // namespace

std::string payload_bytes(const std::vector<PayloadFile>& files) {
  MemorySink sink;
  write_patch_header(sink, kHeader);
  // Layout: the header, the file count, then for each file its name, its block count and its
  // blocks.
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

// Each file's blocks are joined into one content. Only the last file is told that it is the last,
// and progress reports are ignored.
std::string stream_payload_bytes(const std::vector<PayloadFile>& files, int level) {
  MemorySink sink;
  StreamPayloadWriter writer(sink, stream_settings_for_level(level));
  writer.write_header(kHeader, static_cast<std::uint32_t>(files.size()));
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string content;
    for (const auto& block : files[i].blocks) content += block;
    std::size_t at = 0;
    writer.begin_file(files[i].name);
    writer.write_content(
        content.size(), i + 1 == files.size(),
        [&](std::uint8_t* buffer, std::size_t count) {
          // Hands out what is left of the content in pieces of at most count bytes. For 5 bytes
          // asked for 4 at a time, it gives 4, then 1, then 0.
          const std::size_t take = std::min(count, content.size() - at);
          std::copy_n(content.data() + at, take, buffer);
          at += take;
          return take;
        },
        [](std::optional<std::uint64_t>) {});
  }
  return {sink.bytes().begin(), sink.bytes().end()};
}

// Rewrites the checksum chain after a test changed bytes. The header's digest covers everything up
// to the count block's checksum field. Each record's digest continues from the previous one over
// its name block, its data after the record block, and its count block up to its own checksum
// field.
std::string resealed(std::string payload) {
  const auto put = [&](std::size_t at, std::uint64_t value) {
    put_le64(reinterpret_cast<std::uint8_t*>(payload.data() + at), value);
  };
  const std::vector<std::size_t> starts = block_starts(payload);
  const std::size_t countAt = starts.at(PatchHeader::kFieldCount);
  ChainHasher hasher;
  hasher.update(bytes_of(payload, 0, countAt + 4 + kCountChecksumAt));
  std::uint64_t chain = hasher.digest();
  put(countAt + 4 + kCountChecksumAt, chain);
  // Each pass handles one record: its name, its count block, then as many data blocks as the count
  // gives. The loop needs both the name and the count to be present.
  for (std::size_t block = PatchHeader::kFieldCount + 1; block + 1 < starts.size();) {
    const std::size_t name = starts[block], count = starts[block + 1];
    const std::uint32_t blocks = get_le32(bytes_of(payload, count + 4, 4).data());
    hasher.reset(chain);
    hasher.update(bytes_of(payload, name, count - name));
    // The last record's data runs to the end of the payload.
    const std::size_t dataEnd = block + 2 + blocks < starts.size() ? starts[block + 2 + blocks]
                                                                   : payload.size();
    hasher.update(bytes_of(payload, count + 4 + kStreamRecordBlockSize,
                           dataEnd - (count + 4 + kStreamRecordBlockSize)));
    hasher.update(bytes_of(payload, count, 4 + kRecordChecksumAt));
    chain = hasher.digest();
    put(count + 4 + kRecordChecksumAt, chain);
    block += 2 + blocks;
  }
  return payload;
}

std::vector<std::size_t> block_starts(const std::string& payload) {
  std::vector<std::size_t> starts;
  // Each block is a 4-byte length and its content, so the next block starts 4 + length further on.
  // Blocks "ab" and "c" start at 0 and 6, and the walk stops when fewer than 4 bytes remain.
  for (std::size_t at = 0; at + 4 <= payload.size(); at += 4 + length_at(payload, at)) {
    starts.push_back(at);
  }
  return starts;
}

std::string with_block(std::string payload, std::size_t block, const std::string& content) {
  const std::size_t at = block_starts(payload).at(block);
  payload.replace(at + 4, length_at(payload, at), content);
  // The length is rewritten after the content, because the new content can differ in size.
  return with_length(std::move(payload), block, static_cast<std::uint32_t>(content.size()));
}

std::string with_length(std::string payload, std::size_t block, std::uint32_t length) {
  const std::size_t at = block_starts(payload).at(block);
  // Writes the value as given, so a stream block keeps its flag only if the value carries it.
  put_le32(reinterpret_cast<std::uint8_t*>(payload.data() + at), length);
  return payload;
}

Tree tree_of(const std::string& folder) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // generic_string gives "/" separators on every platform, so tree keys match the tests' "/"
    // paths.
    tree[fs::relative(entry.path(), folder).generic_string()] =
        entry.is_directory() ? "<folder>" : read_file(entry.path().string());
  }
  return tree;
}

InstallTest::InstallTest()
    : folder((machine.programFiles.path() / "Tarnwick 2009.v9").string()) {
  // A short name of this scratch's own makes the record key differ from any other test's, and
  // remove_afterwards deletes that key once the test ends.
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
  // Removing the whole folder first drops what earlier cases left, including files a run wrote.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, content] : files) {
    // Creates the parent folders of nested names such as "f10.txt/in".
    fs::create_directories(fs::path(path(name)).parent_path());
    write_file(path(name), content);
  }
  WriteInstallVersion(kOldVersion, settings, reporter);
  WriteInstallFolder(kOldPath, settings, reporter);
  // Writing the old record may report, so the reports are cleared to leave the test only its own.
  reporter.reports.clear();
}

std::string InstallTest::install(const std::string& payload, InstallRequest run) {
  const std::string patch = patchDir.file("patch 9.1.0.exe");
  write_file(patch, std::string(kImageSize, 'M') + payload);
  // The settings are copied at install time, so changes a test makes after construction take
  // effect; run is a copy, so the fixture's request stays as it was.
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
    // If the key could not be opened, every value reads "(none)".
    return open && registry.GetStringValue(name, text) ? text : "(none)";
  };
  return {value("Version"), value("Path")};
}

std::vector<std::string> InstallTest::debug_records() const {
  std::vector<std::string> records;
  // Only the debug log texts, in the order they were reported.
  for (const auto& report : reporter.of_kind(Report::Kind::debugLog)) {
    records.push_back(report.first);
  }
  return records;
}

}  // namespace mendkit::test
