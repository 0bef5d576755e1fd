// Delta patches made by the packer from two versions of a folder, installed
// over installations of every kind: the old version (a partner's too), the
// new one, and one that differs, which is refused before anything is written.
#include <filesystem>
#include <random>

#include "core/application_settings.h"
#include "package/patch_builder.h"
#include "platform/process.h"
#include "unit/install/install_fixture.h"

namespace mendkit::test {
namespace {

namespace fs = std::filesystem;

// A fixed seed gives the same bytes on every run, so the delta built from them is the same each
// time.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// Overwrites text.size() bytes starting at "at" in a copy; the length stays the same unless the
// text runs past the end.
std::string changed(std::string bytes, std::size_t at, const std::string& text) {
  return bytes.replace(at, text.size(), text);
}

const std::string kData = random_bytes(120000, 1);
const std::string kLevel = random_bytes(25000, 2);
// The publisher's folders: the application's and a partner's executable,
// changed data, an unchanged file.
const Tree kOld = {{"tk.exe", "base 9.0"}, {"tk_a.exe", "partner a 9.0"}, {"data.bin", kData},
                   {"maps/one.map", kLevel}, {"same.txt", "same"}};
// data.bin changes in the middle, one.map changes at its start and also grows, and same.txt stays
// as it is.
const Tree kNew = {{"tk.exe", "base 9.1"},
                   {"tk_a.exe", "partner a 9.1"},
                   {"data.bin", changed(kData, 60000, "9.1.0")},
                   {"maps/one.map", changed(kLevel, 10, "level 9.1") + "grown"},
                   {"same.txt", "same"}};

// A tree of files as tree_of() reads it back, with its folder.
Tree as_read(Tree files) {
  // tree_of lists the maps folder as an entry of its own, so a tree that holds the map needs that
  // entry too.
  if (files.count("maps/one.map") != 0) files["maps"] = "<folder>";
  return files;
}

Tree without(Tree tree, const std::string& name) {
  tree.erase(name);
  return tree;
}
Tree with(Tree tree, const std::string& name, const std::string& content) {
  tree[name] = content;
  return tree;
}

class DeltaInstallTest : public InstallTest {
 protected:
  // Builds the patch once for each test: the old and new folders are written under work, a copy of
  // the test executable serves as the packer program, and the payload is whatever the built patch
  // holds after that program's bytes.
  DeltaInstallTest() {
    const auto fill = [](const fs::path& root, const Tree& tree) {
      for (const auto& [name, content] : tree) {
        fs::create_directories((root / name).parent_path());
        write_file((root / name).string(), content);
      }
    };
    fill(work.path() / "old", kOld);
    fill(work.path() / "new", kNew);
    const std::string program = work.file("packer");
    fs::copy_file(platform::own_executable_path(), program);
    ApplicationSettings packing = settings;
    // The marker is taken from the live settings rather than from the fixture's copy of them.
    packing.dataOffsetMarker = app_settings().dataOffsetMarker;
    const PackResult packed = build_patch_executable(
        {reporter, (work.path() / "new").string(), "tk.exe", work.file("patch"), "9.1.0", packing,
         program, true, 0, 19, (work.path() / "old").string()});
    EXPECT_TRUE(packed.built) << packed.finalText;
    // Strips the program bytes that the patch starts with, leaving only the appended payload.
    payload = read_file(work.file("patch")).substr(fs::file_size(program));
  }

  TempDir work;
  std::string payload;
};

TEST_F(DeltaInstallTest, PatchesTheOldVersionLeavesTheNewAndRefusesAnyOther) {
  // The expected text for every refused case; each one names data.bin, the file that differs or is
  // missing.
  const std::string differs = "Unable to update " + path("data.bin") +
                              ": it differs from the version this patch was made for";
  const struct {
    const char* name;
    std::string partner;
    Tree installed;
    InstallOutcome outcome;
    Tree after;  // empty: as installed
  } cases[] = {
      {"the old version", "", kOld, InstallOutcome::completed, without(kNew, "tk_a.exe")},
      // The partner's bytes stand under the application's name.
      {"a partner's old version", "a", without(with(kOld, "tk.exe", "partner a 9.0"), "tk_a.exe"),
       InstallOutcome::completed, without(with(kNew, "tk.exe", "partner a 9.1"), "tk_a.exe")},
      {"the new version", "", without(kNew, "tk_a.exe"), InstallOutcome::completed, {}},
      {"half of each", "", with(kOld, "maps/one.map", kNew.at("maps/one.map")),
       InstallOutcome::completed, without(kNew, "tk_a.exe")},
      {"a changed byte", "", with(kOld, "data.bin", changed(kData, 5, "!")),
       InstallOutcome::baseDiffers, {}},
      {"a byte shorter", "", with(kOld, "data.bin", kData.substr(1)), InstallOutcome::baseDiffers, {}},
      {"missing", "", without(kOld, "data.bin"), InstallOutcome::baseDiffers, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.installed);
    InstallRequest run = request;
    // With partner "a", a tk.exe that holds partner a's old bytes is expected to end up with
    // partner a's new bytes.
    run.digitalPartner = c.partner;
    const std::string text = install(payload, run);
    EXPECT_EQ(result.outcome, c.outcome);
    // In every completed case, the expected tree lacks tk_a.exe; a refused run leaves the
    // installation exactly as it was.
    EXPECT_EQ(tree_of(folder), as_read(c.after.empty() ? c.installed : c.after));
    if (c.outcome == InstallOutcome::completed) {
      // Four files count as updated even when the installation already matched the new version,
      // wholly or in part.
      EXPECT_EQ(text, "Completed - 4 files updated.");
      EXPECT_EQ(record().first, "9.1.0");
    } else {
      EXPECT_EQ(text, differs);
      // A differing base is refused before anything is written, so the record keeps the old
      // version.
      EXPECT_EQ(record(), old_record());
    }
  }
}

}  // namespace
}  // namespace mendkit::test
