/*
 * Tests build_patch_executable, which copies a program or a given patch base, stamps the payload
 * offset into its marker and appends the payload: a header, a file count and, for each file of the
 * walked folder, a name block, a block count and data blocks. BuilderTest gives each test its own
 * source and output folders, a private copy of the running executable to pack from, and a
 * DialogState and ApplicationSettings that build() forwards as one argument set. The helpers
 * payload(), payload_of() and names() read the written file back from the marker position.
 * HookedReporter records every report and can run a hook while the build is still going, which
 * lets a test change the folder between the counting pass and the writing pass.
 */
#include "package/patch_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "core/application_settings.h"
#include "core/command_line.h"
#include "core/image_marker.h"
#include "core/dialog_state.h"
#include "core/reporting.h"
#include "platform/directory.h"
#include "platform/path_separator.h"
#include "platform/process.h"
#include "support/payload_reader.h"
#include "support/recording_reporter.h"
#include "support/x86_image.h"
#include "support/temp_dir.h"

namespace mendkit {
namespace {

namespace fs = std::filesystem;
using test::Report;
using Kind = test::Report::Kind;

// A reporter that can act when a status line shows a given text.
class HookedReporter : public test::RecordingReporter {
 public:
  // The recording happens before the hook runs, so a report is in the log even when the hook
  // itself adds files or checks the log.
  void set_status_lines(const std::string& line1, const std::string& line2) override {
    RecordingReporter::set_status_lines(line1, line2);
    if (onStatus) onStatus(line1, line2);
  }
  // Empty unless a test sets it, in which case status lines are only recorded.
  std::function<void(const std::string&, const std::string&)> onStatus;
};

class BuilderTest : public testing::Test {
 protected:
  // The current folder is saved here and put back in the destructor, because the relative-folder
  // test changes it and later tests must start from the same folder.
  BuilderTest() {
    EXPECT_EQ(platform::get_current_directory(startFolder_), platform::error::kSuccess);
    state.patchFolder = source.path().string();
    state.patchExecutable = "tk.exe";
    state.patcherName = out.file("patch.exe");
    // The build uses the same data offset marker setting as the running program, so the copy it
    // stamps is read back at own_marker_position().
    settings.dataOffsetMarker = app_settings().dataOffsetMarker;
    // Each test packs from a copy of its own, so tests running at once
    // never hold the same program file.
    fs::copy_file(platform::own_executable_path(), program);
  }
  // A failed restore is reported, not thrown, so the remaining checks of the test still run.
  ~BuilderTest() override {
    EXPECT_EQ(platform::set_current_directory(startFolder_), platform::error::kSuccess);
  }

  // Parent folders are created first, so nested paths work; for example add("b/b.dat", 2) makes
  // folder b and writes "xx".
  void add(const std::string& relative, std::size_t size, char fill = 'x') {
    const fs::path path = source.path() / relative;
    fs::create_directories(path.parent_path());
    test::write_file(path.string(), std::string(size, fill));
  }

  // from: a patch base to copy instead of the program.
  bool build(std::string& result, const std::string& from = {}) {
    // An empty from packs from the fixture's program copy and passes true in the flag after the
    // base; any other base is passed as given with false.
    const PackResult built = build_patch_executable(
        {reporter, state.patchFolder, state.patchExecutable, state.patcherName,
         state.updateVersion, settings, from.empty() ? program : from, from.empty(),
         state.blockPauseMilliseconds, state.compressLevel});
    result = built.finalText;
    return built.built;
  }

  // Only valid when the build copied the program, since its marker sits at the same byte as in the
  // running executable.
  test::ReadPayload payload() {
    return test::read_patch_file(state.patcherName, test::own_marker_position());
  }
  // The payload of a pack from a patch base whose marker begins at byte 11.
  test::ReadPayload payload_of(const std::string& base) {
    // The bases written by the tests begin "MZ program " (11 bytes), so their marker text starts
    // at byte 11.
    EXPECT_EQ(test::read_file(base).find("patch update data"), 11u);
    return test::read_patch_file(state.patcherName, 11);
  }

  std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const auto& entry : payload().entries) found.push_back(entry.name);
    return found;
  }

  // Members are initialised in declaration order, so out must be declared before program, which
  // takes its path from out.
  test::TempDir source, out;
  const std::string program = out.file("packer.exe");
  DialogState state;
  ApplicationSettings settings;
  HookedReporter reporter;
  std::string startFolder_;
};

// Folders ending in .app and files ending in .dmg are dropped regardless of case, while a file
// ending in .app, a folder ending in .dmg and setup.dmg.bak are kept; 7 of the 9 files remain.
TEST_F(BuilderTest, WalksDepthFirstInListingOrderAndLeavesOutAppFoldersAndDmgFiles) {
  add("a.dat", 1);
  add("b/b.dat", 2);
  add("c.dat", 3);
  add("Setup.DMG", 4);
  add("Viewer.APP/inside.dat", 5);
  add("readme.app", 6);
  add("images.dmg/picture.dat", 7);
  add("setup.dmg.bak", 8);
  add(".hidden", 9);
  std::string result;
  ASSERT_TRUE(build(result)) << result;
  // Names carry a leading backslash and backslash separators; the dot file sorts first and the
  // subfolder's file comes between a.dat and c.dat.
  const std::vector<std::string> expected = {"\\.hidden", "\\a.dat", "\\b\\b.dat", "\\c.dat",
                                             "\\images.dmg\\picture.dat", "\\readme.app",
                                             "\\setup.dmg.bak"};
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(result, "Completed - 7 files added to patch executable");
}

// The payload starts right after the copied program, and the copy differs from the program only in
// the marker's separator and offset field.
TEST_F(BuilderTest, CopiesTheProgramStampedAndWritesTheHeader) {
  add("a.dat", 3, 'a');
  state.updateVersion = "9.1.0";
  settings.applicationLongName = "Demo App";
  std::string result;
  ASSERT_TRUE(build(result)) << result;
  const std::string own = test::read_file(program);
  const std::string built = test::read_file(state.patcherName);
  const auto payloadInfo = payload();
  EXPECT_EQ(payloadInfo.offset, own.size());
  ASSERT_GT(built.size(), own.size());
  // Only the marker's separator and offset field differ from the program file.
  const std::size_t marker = test::own_marker_position();
  // The 17 bytes after the marker start are the marker text, which stays as it was.
  EXPECT_EQ(built.substr(0, marker + 17), own.substr(0, marker + 17));
  // Bytes marker+17 to marker+26, the separator and the offset field, are the only ones skipped;
  // everything after them up to the program's size must match.
  EXPECT_EQ(built.substr(marker + 26, own.size() - marker - 26), own.substr(marker + 26));
  ASSERT_TRUE(payloadInfo.headerComplete);
  EXPECT_EQ(payloadInfo.header.updateVersion, "9.1.0");
  // The expected patch version "9.0.0" and minimum major "9" go with the update version "9.1.0";
  // the short name "TK2009" comes from the default settings, not from this test.
  EXPECT_EQ(payloadInfo.header.applicationPatchVersion, "9.0.0");
  EXPECT_EQ(payloadInfo.header.applicationLongName, "Demo App");
  EXPECT_EQ(payloadInfo.header.applicationShortName, "TK2009");
  EXPECT_EQ(payloadInfo.header.applicationExe, "tk.exe");
  EXPECT_EQ(payloadInfo.header.minimumMajorVersion, "9");
  EXPECT_TRUE(payloadInfo.endsCleanly);
  EXPECT_EQ(payloadInfo.entries.at(0).content, "aaa");
}

// Files are cut into blocks of at most 10000 bytes: 25000 gives 10000, 10000, 5000 and an empty
// file gives no blocks.
TEST_F(BuilderTest, SplitsFilesIntoBlocksAndShowsPercentages) {
  const std::vector<std::size_t> sizes = {0, 1, 9999, 10000, 10001, 20000, 25000};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    add(std::string("f").append(std::to_string(i)).append(".dat"), sizes[i]);
  }
  std::string result;
  ASSERT_TRUE(build(result)) << result;
  const auto read = payload();
  ASSERT_EQ(read.entries.size(), sizes.size());
  const std::vector<std::vector<std::uint32_t>> expected = {
      {}, {1}, {9999}, {10000}, {10000, 1}, {10000, 10000}, {10000, 10000, 5000}};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(read.entries[i].blockSizes, expected[i]) << sizes[i];
  }
  std::vector<std::string> progress;
  for (const auto& report : reporter.of_kind(Kind::statusLines)) {
    // Lines of the writing pass carry the real total of 7; the counting pass shows a total of 0
    // and is left out here.
    if (report.first == "Total files to be added 7") progress.push_back(report.second);
  }
  // A file of n blocks, with n above 1, shows n-1 percentage lines after its plain line; for 25000
  // bytes, block 1 of 3 gives 100/3 = 33 by integer division.
  const std::vector<std::string> shown = {
      "Adding file 1: \\f0.dat", "Adding file 2: \\f1.dat", "Adding file 3: \\f2.dat",
      "Adding file 4: \\f3.dat", "Adding file 5: \\f4.dat", "Adding file 5: \\f4.dat (0%)",
      "Adding file 6: \\f5.dat", "Adding file 6: \\f5.dat (0%)", "Adding file 7: \\f6.dat",
      "Adding file 7: \\f6.dat (0%)", "Adding file 7: \\f6.dat (33%)"};
  EXPECT_EQ(progress, shown);
  // The counting pass shows each file with a total of 0 and writes nothing.
  EXPECT_EQ(reporter.of_kind(Kind::statusLines).front(),
            (Report{Kind::statusLines, "Total files to be added 0", "Adding file 1: \\f0.dat"}));
}

// The three builds reuse the same output name, each overwriting the last; one file is worded in
// the singular.
TEST_F(BuilderTest, CompletionTextsCountFiles) {
  std::string result;
  ASSERT_TRUE(build(result));
  EXPECT_EQ(result, "Completed - 0 files added to patch executable");
  add("one.dat", 1);
  ASSERT_TRUE(build(result));
  EXPECT_EQ(result, "Completed - 1 file added to patch executable");
  add("two.dat", 1);
  ASSERT_TRUE(build(result));
  EXPECT_EQ(result, "Completed - 2 files added to patch executable");
}

TEST_F(BuilderTest, EmptyFolderStillWritesTheHeaderAndACountOfZero) {
  std::string result;
  ASSERT_TRUE(build(result));
  const auto read = payload();
  EXPECT_TRUE(read.headerComplete);
  EXPECT_TRUE(read.hasCount);
  EXPECT_EQ(read.fileCount, 0u);
  EXPECT_TRUE(read.endsCleanly);
}

// All three refusals come before the output exists, which the fs::exists check confirms for the
// version case.
TEST_F(BuilderTest, RefusesMissingInputsAndBadVersionsBeforeTouchingAnything) {
  std::string result;
  state.patchFolder.clear();
  EXPECT_FALSE(build(result));
  EXPECT_EQ(result, "No executable selected");
  state.patchFolder = source.path().string();
  state.patchExecutable.clear();
  EXPECT_FALSE(build(result));
  EXPECT_EQ(result, "No executable selected");
  state.patchExecutable = "tk.exe";
  state.updateVersion = "9.1";
  EXPECT_FALSE(build(result));
  EXPECT_EQ(result, "Invalid version");
  EXPECT_FALSE(fs::exists(state.patcherName));
  // A leading space and a trailing letter after three numbers are accepted, unlike the two-part
  // "9.1".
  state.updateVersion = " 9.1.0b";
  EXPECT_TRUE(build(result)) << result;
}

// The pause between blocks changes only timing, so the default pause and no pause must write the
// same bytes.
TEST_F(BuilderTest, APackWithoutPausesIsByteIdentical) {
  add("a.dat", 25000, 'a');
  add("b/c.dat", 10000, 'c');
  std::string result;
  ASSERT_TRUE(build(result)) << result;
  const std::string paused = test::read_file(state.patcherName);
  state.blockPauseMilliseconds = 0;
  ASSERT_TRUE(build(result)) << result;
  EXPECT_EQ(test::read_file(state.patcherName), paused);
}

// Level 0, given or not, writes the raw payload of every earlier packer;
// higher levels carry the same files in one compressed stream.
TEST_F(BuilderTest, CompressLevelsCarryTheSameFiles) {
  // Mixes block-aligned, nested and empty files with data that compresses well: noise of values 0
  // to 6 and an x86 image for the branch filter.
  add("a.dat", 25000, 'a');
  add("b/c.dat", 10000, 'c');
  add("empty.dat", 0);
  std::mt19937 random(18);
  std::string noise(1500000, '\0');
  // The fixed seed keeps the noise, and so the compressed sizes, the same from run to run.
  for (char& c : noise) c = static_cast<char>(random() % 7);
  test::write_file((source.path() / "noise.bin").string(), noise);
  test::write_file((source.path() / "game.exe").string(), test::x86_image(300000, 1));
  std::string result;
  ASSERT_TRUE(build(result)) << result;
  const std::string raw = test::read_file(state.patcherName);
  const auto rawRead = payload();
  ASSERT_EQ(rawRead.entries.size(), 5u);
  for (const int level : {0, 1, 9, 19}) {
    SCOPED_TRACE(level);
    state.compressLevel = level;
    ASSERT_TRUE(build(result)) << result;
    const auto read = payload();
    ASSERT_TRUE(read.endsCleanly);
    // Level 0 keeps the raw layout and must equal the first build byte for byte; any higher level
    // switches to one stream.
    EXPECT_EQ(read.kind, level == 0 ? PayloadKind::raw : PayloadKind::stream);
    ASSERT_EQ(read.entries.size(), rawRead.entries.size());
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
      EXPECT_EQ(read.entries[i].name, rawRead.entries[i].name);
      EXPECT_EQ(read.entries[i].content, rawRead.entries[i].content);
      // Only the executable goes through the branch filter.
      EXPECT_EQ(read.entries[i].branchFilter, level > 0 && read.entries[i].name == "\\game.exe");
    }
    const std::string built = test::read_file(state.patcherName);
    if (level == 0) {
      EXPECT_EQ(built, raw);
    } else {
      // Only the payload parts are compared, so the copied program does not hide how much
      // compression saved.
      EXPECT_LT(built.size() - read.offset, (raw.size() - rawRead.offset) / 2);
    }
  }
}

// Only "22" and "7" succeed; spaces, leading zeros, fractions, signs, an empty value and 23 all
// end in the same refusal.
TEST_F(BuilderTest, ACompressLevelOutsideZeroTo22WritesNothing) {
  add("a.dat", 1);
  std::string result;
  for (const std::string text : {"", "23", "x", "-1", " 5", "5 ", "007", "1.5", "22", "7"}) {
    SCOPED_TRACE(text);
    // A fresh DialogState per case keeps an earlier case's level from carrying over when a text is
    // not taken.
    DialogState applied;
    apply_command_line_options({{"-compress_level", {text}}}, applied, settings);
    state.compressLevel = applied.compressLevel;
    const bool valid = text == "22" || text == "7";
    // The refusal is expected from the build, which must write no output for a level it will not
    // use.
    EXPECT_EQ(build(result), valid);
    if (valid) continue;
    EXPECT_EQ(result, "Invalid compression level: -compress_level takes a number from 0 to 22");
    EXPECT_FALSE(fs::exists(state.patcherName));
  }
}

// A program built before compressed payloads has no capability list after
// its marker, or the zlib generation's text: it gets a raw payload or none.
TEST_F(BuilderTest, APatchBaseThatCannotReadTheStreamIsGivenNone) {
  add("a.dat", 20000, 'a');
  // A marker with an all-zero offset field and a closing zero byte, which the bases below follow
  // with a capability text.
  const std::string marker = std::string("MZ program patch update data 00000000") + '\0';
  const std::string current = out.file("base.exe");
  test::write_file(current, marker + image_capability_text() + '\0');
  std::string result;
  // Each text differs from image_capability_text(), so each base must be refused a stream but
  // accept level 0.
  for (const std::string after : {"other text", "reads zlib data blocks", "reads: zstd-stream-10",
                                  "reads:zstd-stream-1"}) {
    SCOPED_TRACE(after);
    const std::string old = out.file("old base.exe");
    test::write_file(old, marker + after + '\0');
    state.compressLevel = 6;
    EXPECT_FALSE(build(result, old));
    EXPECT_EQ(result, "Unable to compress: the patch base cannot read zstd-compressed payloads "
                      "(pack it with -compress_level 0)\nFile = " + old);
    EXPECT_FALSE(fs::exists(state.patcherName));
    state.compressLevel = 0;
    EXPECT_TRUE(build(result, old)) << result;
    // Removing the output keeps the next case's fs::exists check from seeing this build's file.
    fs::remove(state.patcherName);
  }
  state.compressLevel = 6;
  EXPECT_TRUE(build(result, current)) << result;
  // With a base whose text is exactly image_capability_text() the stream is written and reads back
  // whole.
  EXPECT_EQ(payload_of(current).kind, PayloadKind::stream);
  EXPECT_EQ(payload_of(current).entries.at(0).content, std::string(20000, 'a'));
}

// Writing over the file the build copies from must fail, with the short text returned and the
// fuller text, with an error code, shown in one box titled with the patcher name.
TEST_F(BuilderTest, OutputThatCannotBeCreatedIsReportedInABoxAndTheText) {
  add("a.dat", 1);
  state.patcherName = program;  // the program the build copies from
  std::string result;
  EXPECT_FALSE(build(result));
  EXPECT_EQ(result, "Unable to create new executable image.\n" + state.patcherName);
  const auto boxes = reporter.of_kind(Kind::messageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first.rfind("Unable to create new executable image.\n\nError 0x", 0), 0u);
  EXPECT_EQ(boxes[0].second, "TK2009 Patcher");
}

// The exclusive hold makes opening b.dat fail after a.dat is packed and after b.dat's name block
// is written, so the build stops there.
TEST_F(BuilderTest, FileHeldByAnotherOpenerEndsTheBuildAfterItsName) {
  add("a.dat", 5);
  add("b.dat", 5);
  platform::File holder;
  ASSERT_EQ(holder.open((source.path() / "b.dat").string(), platform::kReadExclusive),
            platform::error::kSuccess);
  std::string result;
  EXPECT_FALSE(build(result));
  const std::string fullPath = state.patchFolder + platform::kPathSeparator + "b.dat";
  EXPECT_EQ(result, "Error opening data file\nFile = " + fullPath);
  const auto boxes = reporter.of_kind(Kind::messageBox);
  ASSERT_EQ(boxes.size(), 1u);
  // The box text is built from the returned text and the system error number 32.
  EXPECT_EQ(boxes[0].first, format_system_error(result, 32));
  // The output ends with that file's name block.
  const std::string built = test::read_file(state.patcherName);
  // The explicit length 10 keeps the embedded zero bytes; the block is a four-byte length of 7
  // (six characters and the closing zero) followed by the name.
  const std::string tail = std::string("\x07\0\0\0\\b.dat", 10) + '\0';
  EXPECT_EQ(built.substr(built.size() - tail.size()), tail);
}

// The walk changes the current folder; a relative source folder, with
// subfolders, packs the same payload as its absolute form.
TEST_F(BuilderTest, RelativeFolderPacksAsItsAbsoluteForm) {
  // The 10001-byte file makes the walk write two blocks inside a subfolder before going deeper.
  add("a.dat", 1);
  add("sub/b.dat", 10001);
  add("sub/deeper/c.dat", 3);
  std::string result;
  ASSERT_TRUE(build(result)) << result;
  const std::string absolute = test::read_file(state.patcherName);
  for (const std::string& relative :
       {source.path().filename().string(), source.path().filename().string() + "/."}) {
    ASSERT_EQ(platform::set_current_directory(source.path().parent_path().string()),
              platform::error::kSuccess);
    state.patchFolder = relative;
    ASSERT_TRUE(build(result)) << result;
    EXPECT_EQ(test::read_file(state.patcherName), absolute) << relative;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"\\a.dat", "\\sub\\b.dat", "\\sub\\deeper\\c.dat"}));
}

// The folder is walked once: a file that appears meanwhile is not carried,
// and the count always agrees with the records written.
TEST_F(BuilderTest, AFileAddedWhileTheFolderIsWalkedIsLeftOut) {
  // The hook adds a file during the counting pass; the record count must stay 1 and only a.dat may
  // be written.
  add("a.dat", 1);
  reporter.onStatus = [&](const std::string& line1, const std::string&) {
    if (line1 == "Total files to be added 0") add("late.dat", 1);
  };
  std::string result;
  EXPECT_TRUE(build(result)) << result;
  const auto read = payload();
  EXPECT_TRUE(read.endsCleanly);
  EXPECT_EQ(read.fileCount, 1u);
  EXPECT_EQ(names(), (std::vector<std::string>{"\\a.dat"}));
}

// 0x7FFFFFFF bytes is accepted with an empty text; 0x80000000, one more, is refused with the path.
TEST_F(BuilderTest, ProgramFilesOf2GiBCannotCarryAPayload) {
  EXPECT_EQ(check_program_file_size(0x7FFFFFFF, "p"), "");
  EXPECT_EQ(check_program_file_size(0x80000000, "C:\\p.exe"),
            "Unable to build from a program file of 2 GiB or more\nFile = C:\\p.exe");
}

#ifndef _WIN32
// The 4 GiB file is sparse, so the test takes no disk space, and the output must stay the size of
// the copied program.
TEST_F(BuilderTest, FilesOf4GiBAreRefusedBeforeAnythingIsWritten) {
  add("a.dat", 1);
  const fs::path huge = source.path() / "huge.bin";
  test::write_file(huge.string(), "");
  fs::resize_file(huge, 0x100000000ull);  // sparse: no space taken
  std::string result;
  EXPECT_FALSE(build(result));
  EXPECT_EQ(result, "Unable to add a file of 4 GiB or more to a patch\nFile = " + huge.string());
  EXPECT_EQ(fs::file_size(state.patcherName), fs::file_size(program));
}

// Names a Linux folder may hold but an installer would refuse or misplace
// are refused before anything of the payload is written.
TEST_F(BuilderTest, NamesAnInstallerWouldRefuseAreRefused) {
  // These names can only exist on a system that allows backslashes and colons in file names, hence
  // the Linux-only block.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"odd\\name.dat", "Unable to add a file whose name contains a backslash\nFile = "},
      {"drive:name.dat", "Unable to add a file whose name an installer would refuse\nFile = "},
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, so the second case's walk never meets the first case's file.
    const fs::path folder = source.path() / c.name;  // a folder of its own per case
    fs::create_directories(folder);
    state.patchFolder = folder.string();
    test::write_file((folder / "a.dat").string(), "x");
    test::write_file((folder / c.name).string(), "x");
    std::string result;
    EXPECT_FALSE(build(result)) << c.name;
    EXPECT_EQ(result, c.text + (folder / c.name).string());
    // Equal sizes show that the copy was made but no payload byte followed it.
    EXPECT_EQ(fs::file_size(state.patcherName), fs::file_size(program)) << c.name;
  }
}
#endif

// The version is inserted before the first dot of the file name, ignoring dots in folders; without
// a version the name becomes "TK2009  Patch Packer.exe", or gets "-2" if the program already has
// that name; an explicit name wins and an empty program path gives an empty result.
TEST(PatchOutputPath, DerivedFromTheProgramFileName) {
  const std::string s(1, platform::kPathSeparator);
  const std::string tools = "C:" + s + "Tools" + s;
  const std::string dotted = "C:" + s + "Tools.v2" + s;
  const std::string linuxProgram = s + "root" + s + ".cache" + s + "b" + s + "mendkit";
#ifdef _WIN32
  const std::string withoutDot9 = "";  // a Windows program must be named "name.exe"
  const std::string withoutDot = "";
#else
  const std::string withoutDot9 = linuxProgram + " 9.1.0";
  const std::string withoutDot = s + "root" + s + ".cache" + s + "b" + s + "TK2009  Patch Packer.exe";
#endif
  const struct {
    std::string own, patcherName, version, expected;
  } cases[] = {
      {tools + "packer.exe", "", "9.1.0", tools + "packer 9.1.0.exe"},
      {dotted + "packer.exe", "", "9.1.0", dotted + "packer 9.1.0.exe"},
      {dotted + "packer.v2.exe", "", "9.1.0", dotted + "packer 9.1.0.v2.exe"},
      {tools + "packer.exe", "", "", tools + "TK2009  Patch Packer.exe"},
      {dotted + "packer.exe", "", "", dotted + "TK2009  Patch Packer.exe"},
      {tools + "TK2009  Patch Packer.exe", "", "", tools + "TK2009  Patch Packer.exe-2"},
      {tools + "packer.exe", "out.exe", "9.1.0", "out.exe"},
      {"packer.exe", "", "9.1.0", "packer 9.1.0.exe"},
      {linuxProgram, "", "9.1.0", withoutDot9},
      {linuxProgram, "", "", withoutDot},
      {"", "", "9.1.0", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(patch_output_path(c.own, c.patcherName, c.version, "TK2009"), c.expected) << c.own;
  }
}

// The derived name is where the build writes, also from a dotted folder.
TEST_F(BuilderTest, DerivedNameStaysInTheProgramsFolder) {
  // Builds from a copy in a folder whose name has a dot and a space, so the derived name must
  // still land beside that copy.
  add("a.dat", 1);
  const fs::path folder = out.path() / "tools.v2 dir";
  fs::create_directories(folder);
  const fs::path copy = folder / "packer.exe";
  fs::copy_file(program, copy);
  state.patcherName.clear();
  state.updateVersion = "9.1.0";
  std::string result;
  ASSERT_TRUE(build(result, copy.string())) << result;
  EXPECT_TRUE(fs::exists(folder / "packer 9.1.0.exe"));
}

}  // namespace
}  // namespace mendkit
