/*
 * Tests the install record, kept at a fixed registry path followed by the application short name.
 * It covers reading the installed version, which comes from the record's Version value cut at its
 * suffix or, failing that, from the executable's product version. It also covers reading the
 * partner and writing the version and the path. The fixture swaps the global app settings for its
 * own, points the record at a key the scratch removes, and replaces the product-version reader
 * with a lambda that returns a set string and logs each call. A recording reporter captures
 * message boxes, and the non-Windows tests damage the file store directly to force failures.
 */
#include "records/install_record.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "core/reporting.h"
#include "records/registry.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"
#include "unit/records/registry_scratch.h"

#ifndef _WIN32
#include <filesystem>

#include "platform/posix/registry_store.h"
#endif

namespace mendkit {
namespace {

using test::Report;

class InstallRecordTest : public ::testing::Test {
 protected:
  // The global settings are copied first so that the destructor can restore them; changes a test
  // makes through settings() therefore do not leak into later tests.
  InstallRecordTest() : saved_(app_settings()) {
    settings().applicationShortName = "Mendkit" + scratch_.name();
    settings().applicationLongName = "Mendkit Test Game";
    // Queued before any test writes the record, with kInstallRecordAccess, so the same registry
    // view that the code under test uses gets cleaned.
    scratch_.remove_afterwards(platform::kHkeyLocalMachine, InstallKeyPath(settings()),
                               kInstallRecordAccess);
    state_.installationFolder = "C:\\Games\\Tarnwick";
    state_.installedExecutable = "tk.exe";
  }
  ~InstallRecordTest() override { app_settings() = saved_; }

  static ApplicationSettings& settings() { return app_settings(); }

  // The record of the short name in force, opened as the system opens it.
  static void open_record(CRegistry& registry) {
    // An ASSERT in a void helper only returns from the helper, so a caller keeps running after a
    // failed open.
    ASSERT_TRUE(registry.Connect(platform::kHkeyLocalMachine));
    ASSERT_TRUE(registry.CreateKey(InstallKeyPath(settings()).c_str(), "", 0,
                                   kInstallRecordAccess))
        << registry.GetLastErrorCode();
  }
  static void put_text(const char* name, const std::string& text) {
    CRegistry registry;
    open_record(registry);
    ASSERT_TRUE(registry.SetStringValue(name, text));
  }
  // A value of the record as the registry holds it: its type and bytes.
  static std::pair<platform::RegType, std::string> stored(const char* name) {
    CRegistry registry;
    std::string data(64, '\0');
    platform::RegType type = 0;
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    if (!registry.Connect(platform::kHkeyLocalMachine) ||
        !registry.OpenKey(InstallKeyPath(settings()).c_str(), kInstallRecordAccess) ||
        !registry.QueryValue(name, type, reinterpret_cast<std::uint8_t*>(data.data()), size)) {
      return {0, "(error " + std::to_string(registry.GetLastErrorCode()) + ")"};
    }
    // QueryValue writes back the count of bytes stored, so for 9.1.0 the string shrinks to 6
    // bytes, terminating zero included.
    data.resize(size);
    return {type, data};
  }

  std::string read_version() {
    return ReadInstalledVersion(state_, settings(), reporter_, productVersion_);
  }
  std::vector<Report> boxes() const { return reporter_.of_kind(Report::Kind::messageBox); }
  // The report expected for a failure: the message joined with the system text for code, titled
  // with the short name and " Patcher".
  Report box(const std::string& message, platform::ErrorCode code) const {
    return {Report::Kind::messageBox, format_system_error(message, code),
            settings().applicationShortName + " Patcher"};
  }

  test::RegistryScratch scratch_;
  ApplicationSettings saved_;
  DialogState state_;
  test::RecordingReporter reporter_;
  // Stands in for the executable's product version and records each ask.
  std::string exeVersion_ = "9.0.0";
  std::vector<std::pair<std::string, std::string>> exeAsked_;
  // Captures this so that tests can change exeVersion_ between reads and inspect exeAsked_
  // afterwards.
  ProductVersionReader productVersion_ = [this](const std::string& folder,
                                                const std::string& executable) {
    exeAsked_.emplace_back(folder, executable);
    return exeVersion_;
  };
};

// Default settings carry the short name TK2009, and the path follows any change to the short name.
TEST(InstallKeyPath, IsTheInstallsKeyAndTheShortName) {
  ApplicationSettings settings;
  EXPECT_EQ(InstallKeyPath(settings), "SOFTWARE\\Larkmoor Ltd\\Installs\\TK2009");
  settings.applicationShortName = "TK2010";
  EXPECT_EQ(InstallKeyPath(settings), "SOFTWARE\\Larkmoor Ltd\\Installs\\TK2010");
}

// The first marker in the search order that occurs anywhere decides the cut, even when another
// marker appears earlier in the string: in 9.0.1bf, f is found first, so only the trailing f goes.
TEST(CutVersionSuffix, CutsAtTheFirstMarkerFoundInItsOrder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"9.0.4f", "9.0.4"},   {"9.1.0b2", "9.1.0"}, {"9.0.0rc1", "9.0.0"},
      {"9.0.4", "9.0.4"},    {"9.0.4.0", "9.0.4.0"}, {"9.2.1a", "9.2.1"},
      {"9.0.1bf", "9.0.1b"},  // "f" is looked for first, wherever it is
      {"9.0.1ab", "9.0.1a"},  // then "b", before "a"
      {"9.0.3F", "9.0.3F"},   // case matters
      {"9.0.3r", "9.0.3r"},   // "r" alone is no marker
      {"", ""},
  };
  for (const auto& [version, expected] : cases) {
    EXPECT_EQ(cut_version_suffix(version), expected) << version;
  }
}

// With no record, each read asks the executable once with the state's folder and executable, and
// still cuts the answer: 9.0.4b1 gives 9.0.4, and an empty answer stays empty.
TEST_F(InstallRecordTest, WithoutARecordThePartnerIsEmptyAndTheVersionIsTheExecutables) {
  EXPECT_EQ(ReadInstallPartner(settings(), reporter_), "");
  exeVersion_ = "9.0.4b1";
  EXPECT_EQ(read_version(), "9.0.4");
  exeVersion_ = "9.0.0";  // what an executable without version information gives
  EXPECT_EQ(read_version(), "9.0.0");
  exeVersion_ = "";  // what no known folder gives
  EXPECT_EQ(read_version(), "");
  const std::pair<std::string, std::string> asked = {"C:\\Games\\Tarnwick", "tk.exe"};
  EXPECT_EQ(exeAsked_, (std::vector{asked, asked, asked}));
  EXPECT_TRUE(reporter_.reports.empty());
}

// Once the record has a Version value, even an empty one, the executable is never asked.
TEST_F(InstallRecordTest, TheRecordsVersionIsCutAtItsSuffixAndUsedEvenWhenEmpty) {
  put_text("Version", "9.0.4f");
  put_text("Partner", "Steam");
  EXPECT_EQ(read_version(), "9.0.4");
  EXPECT_EQ(ReadInstallPartner(settings(), reporter_), "Steam");
  put_text("Version", "");
  EXPECT_EQ(read_version(), "");
  EXPECT_TRUE(exeAsked_.empty());
  EXPECT_TRUE(reporter_.reports.empty());
}

// 2047 characters is the longest version read from the record; one more makes the read count as
// missing, so it falls back to the executable's 9.0.0, asked once, with no report.
TEST_F(InstallRecordTest, AVersionOver2047CharactersCountsAsMissing) {
  const std::string longest(2047, '9');
  put_text("Version", longest);
  EXPECT_EQ(read_version(), longest);
  EXPECT_TRUE(exeAsked_.empty());
  put_text("Version", longest + "9");
  EXPECT_EQ(read_version(), "9.0.0");
  EXPECT_EQ(exeAsked_.size(), 1u);
  EXPECT_TRUE(reporter_.reports.empty());
}

// The version is read from the value's bytes whatever its registry type, so a DWORD's stored bytes
// read as text up to their zero.
TEST_F(InstallRecordTest, AVersionOfAnotherTypeIsReadAsItsBytes) {
  {
    CRegistry registry;
    open_record(registry);
    ASSERT_TRUE(registry.SetDwordValue("Version", 0x00342E39));  // "9.4" and a zero
  }
  EXPECT_EQ(read_version(), "9.4");
  EXPECT_TRUE(exeAsked_.empty());
}

// A first write creates the key with exactly two string values, each stored with its terminating
// zero (6 bytes for 9.1.0); no Partner is made, so reading it fails with code 2.
TEST_F(InstallRecordTest, AFirstInstallMakesTheRecordWithVersionAndPathOnly) {
  WriteInstallVersion("9.1.0", settings(), reporter_);
  WriteInstallFolder("C:\\Games\\Tarnwick", settings(), reporter_);
  EXPECT_TRUE(reporter_.reports.empty());
  EXPECT_EQ(stored("Version"), std::make_pair(platform::kRegSz, std::string("9.1.0\0", 6)));
  EXPECT_EQ(stored("Path"),
            std::make_pair(platform::kRegSz, std::string("C:\\Games\\Tarnwick\0", 18)));
  EXPECT_EQ(stored("Partner"), std::make_pair(platform::RegType{0}, std::string("(error 2)")));
  CRegistry registry;
  open_record(registry);
  ASSERT_TRUE(registry.QueryInfoKey());
  EXPECT_EQ(registry.GetValueCount(), 2u);
  EXPECT_EQ(read_version(), "9.1.0");
}

// The writes replace only Version and Path and keep the partner; the stored version keeps its rc2
// suffix, and only reading cuts it off.
TEST_F(InstallRecordTest, ALaterInstallReplacesVersionAndPathAndKeepsThePartner) {
  put_text("Partner", "Steam");
  WriteInstallVersion("9.0.4", settings(), reporter_);
  WriteInstallFolder("C:\\Old", settings(), reporter_);
  WriteInstallVersion("9.1.0rc2", settings(), reporter_);
  WriteInstallFolder("D:\\New", settings(), reporter_);
  EXPECT_EQ(stored("Version").second, std::string("9.1.0rc2\0", 9));
  EXPECT_EQ(stored("Path").second, std::string("D:\\New\0", 7));
  EXPECT_EQ(ReadInstallPartner(settings(), reporter_), "Steam");
  EXPECT_EQ(read_version(), "9.1.0");
  EXPECT_TRUE(reporter_.reports.empty());
}

// The key path follows the current short name, so switching the name mid-test reaches a separate
// record, which is queued for removal too. Back on the first name, that record's Path was never
// written, so reading it gives error 2.
TEST_F(InstallRecordTest, AnotherShortNameReadsAndWritesAnotherRecord) {
  put_text("Partner", "Steam");
  WriteInstallVersion("9.0.4", settings(), reporter_);
  const std::string first = settings().applicationShortName;

  settings().applicationShortName = first + "Other";
  scratch_.remove_afterwards(platform::kHkeyLocalMachine, InstallKeyPath(settings()),
                             kInstallRecordAccess);
  exeVersion_ = "8.0.0";
  EXPECT_EQ(read_version(), "8.0.0");
  EXPECT_EQ(ReadInstallPartner(settings(), reporter_), "");
  WriteInstallVersion("10.0.0", settings(), reporter_);
  WriteInstallFolder("C:\\Other", settings(), reporter_);
  EXPECT_EQ(read_version(), "10.0.0");

  settings().applicationShortName = first;
  EXPECT_EQ(read_version(), "9.0.4");
  EXPECT_EQ(ReadInstallPartner(settings(), reporter_), "Steam");
  EXPECT_EQ(stored("Path").second, "(error 2)");
  EXPECT_TRUE(reporter_.reports.empty());
}

#if defined(_WIN64)
// On 64-bit Windows the record is found only through the 32-bit registry view; the 64-bit view
// reports code 2.
TEST_F(InstallRecordTest, TheRecordLivesInThe32BitView) {
  WriteInstallVersion("9.1.0", settings(), reporter_);
  const std::string path = InstallKeyPath(settings());
  CRegistry registry;
  ASSERT_TRUE(registry.Connect(platform::kHkeyLocalMachine));
  EXPECT_TRUE(registry.OpenKey(path.c_str(), platform::kKeyRead | platform::kKeyWow64_32Key));
  EXPECT_FALSE(registry.OpenKey(path.c_str(), platform::kKeyRead | platform::kKeyWow64_64Key));
  EXPECT_EQ(registry.GetLastErrorCode(), 2);
}
#endif

#ifndef _WIN32
// Failures that only the Linux store can be made to show on purpose.

TEST_F(InstallRecordTest, AnUnreachableRegistryIsShownByEveryOperation) {
  // A file where the store folder belongs makes every registry access fail with code 3. Each
  // operation shows its own message box, and the version read gives up without asking the
  // executable.
  test::write_file(scratch_.store_folder(), "not a folder");
  EXPECT_EQ(ReadInstallPartner(settings(), reporter_), "");
  EXPECT_EQ(read_version(), "");
  WriteInstallVersion("9.1.0", settings(), reporter_);
  WriteInstallFolder("C:\\Games", settings(), reporter_);
  EXPECT_TRUE(exeAsked_.empty());
  EXPECT_EQ(boxes(), (std::vector{
                         box("Unable to read current Mendkit Test Game installation data.", 3),
                         box("Unable to read current Mendkit Test Game installation folder.", 3),
                         box("Unable to set install version information", 3),
                         box("Unable to set install folder information", 3),
                     }));
}

// Readers treat a damaged key file like a missing record and fall back silently, while a writer
// reports code 1015 and leaves the file's bytes untouched.
TEST_F(InstallRecordTest, ADamagedRecordIsSkippedByReadersAndShownByWriters) {
  put_text("Version", "9.0.4");
  const auto file = platform::store::key_file(
      {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Larkmoor Ltd", "Installs",
       settings().applicationShortName});
  test::write_file(file.string(), "damaged");
  EXPECT_EQ(read_version(), "9.0.0");
  EXPECT_EQ(exeAsked_.size(), 1u);
  EXPECT_TRUE(reporter_.reports.empty());
  WriteInstallVersion("9.1.0", settings(), reporter_);
  EXPECT_EQ(boxes(), std::vector{box("Unable to set install version information", 1015)});
  EXPECT_EQ(test::read_file(file.string()), "damaged");
}

// Both writes report code 5, and the record still reads as its earlier version, so a failed write
// leaves the previous file in force.
TEST_F(InstallRecordTest, AFailedValueWriteIsShownWithItsOwnCode) {
  put_text("Version", "9.0.4");
  // A folder where the next version of the record's file is written.
  const auto file = platform::store::key_file(
      {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Larkmoor Ltd", "Installs",
       settings().applicationShortName});
  std::filesystem::create_directory(file.parent_path() / ".key.new");
  WriteInstallVersion("9.1.0", settings(), reporter_);
  WriteInstallFolder("C:\\Games", settings(), reporter_);
  EXPECT_EQ(boxes(), (std::vector{box("Unable to set install version information", 5),
                                  box("Unable to set install folder information", 5)}));
  EXPECT_EQ(read_version(), "9.0.4");
}
#endif

}  // namespace
}  // namespace mendkit
