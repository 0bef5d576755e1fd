// Held folders: operations by name answer the system's code, list in NTFS
// order, clear attributes, and never follow a link.
#include "platform/held_folder.h"
#include "platform/entry_attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <tuple>

#include "install/crt_errno.h"
#include "platform/file_error.h"
#include "platform/volume_flush.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mendkit::platform {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

#ifdef _WIN32
// Compared only with what make_folder answers for an existing entry, which below includes a name
// that is a link.
constexpr ErrorCode kExistingFolderCode = 183;  // ERROR_ALREADY_EXISTS
#else
constexpr ErrorCode kExistingFolderCode = 80;  // EEXIST
#endif

// Opens a HeldFolder on the temp folder and returns it by value; a failed open is recorded as a
// test failure, but the unopened folder is still returned.
HeldFolder held(const TempDir& dir) {
  HeldFolder folder;
  EXPECT_EQ(folder.open(dir.path().string()), error::kSuccess);
  return folder;
}

// Each call answers the system code; the debugger log shows the errno the C
// runtime gives that code, the same on both platforms.
TEST(HeldFolder, CallsAnswerTheSystemCode) {
  using Call = std::function<ErrorCode(const HeldFolder&)>;
  // The call, its code, the errno logged for it, what "old" then holds ("": gone).
  const std::tuple<const char*, Call, ErrorCode, long, const char*> cases[] = {
      {"make", [](auto& f) { return f.make_folder("made"); }, 0, 0, "old"},
      {"make existing", [](auto& f) { return f.make_folder("dir"); }, kExistingFolderCode, EEXIST,
       "old"},
      {"hold missing", [](auto& f) { HeldFolder x; return f.open_folder("none", x); }, 2, ENOENT,
       "old"},
      {"hold a file", [](auto& f) { HeldFolder x; return f.open_folder("old", x); },
       error::kDirectory, EINVAL, "old"},
      {"more than a name", [](auto& f) { return f.make_folder("dir/made"); }, error::kInvalidName,
       EINVAL, "old"},
      {"delete", [](auto& f) { return f.delete_file("old"); }, 0, 0, ""},
      {"delete missing", [](auto& f) { return f.delete_file("none"); }, 2, ENOENT, "old"},
      {"rename", [](auto& f) { return f.rename("new", "old"); }, 0, 0, "new"},
      {"rename missing", [](auto& f) { return f.rename("none", "old"); }, 2, ENOENT, "old"},
      {"rename over a folder", [](auto& f) { return f.rename("new", "dir"); },
       error::kAccessDenied, EACCES, "old"},
  };
  // Each case gets fresh entries old, new and dir, and every name passed to the held folder is
  // relative to it.
  for (const auto& [what, call, codeExpected, errnoExpected, oldAfter] : cases) {
    SCOPED_TRACE(what);
    TempDir dir;
    write_file(dir.file("old"), "old");
    write_file(dir.file("new"), "new");
    std::filesystem::create_directory(dir.path() / "dir");
    // The HeldFolder from held() is a temporary that lives until the end of this statement, so the
    // call runs on an open folder.
    const ErrorCode code = call(held(dir));
    EXPECT_EQ(code, codeExpected);
    // crt_errno_for maps both kDirectory (a file held as a folder) and kInvalidName (a name with a
    // separator) to EINVAL.
    EXPECT_EQ(crt_errno_for(code), errnoExpected);
    // Only delete and rename change "old": delete leaves it gone, which reads as "", and rename
    // moves the content of new onto it.
    EXPECT_EQ(read_file(dir.file("old")), oldAfter);
  }
}

TEST(HeldFolder, ListsDotsFirstWithKindsAndSizes) {
  TempDir dir;
  write_file(dir.file("b.txt"), "bbb");
  write_file(dir.file("A.txt"), "a");
  write_file(dir.file("_z"), "");
  std::filesystem::create_directory(dir.path() / "C");
  const HeldFolder folder = held(dir);
  std::vector<DirectoryEntry> entries;
  // list fills DirectoryEntry records of the same shape as list_directory, with the dot entries
  // first.
  ASSERT_EQ(folder.list(entries), error::kSuccess);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
#ifdef _WIN32
  // Windows lists in the file system's order (under Wine the host's): the names alone count.
  std::sort(names.begin() + 2, names.end());
  // Sorting from index 2 keeps the check that the dots come first, while ignoring how the host
  // orders the rest.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.txt", "C", "_z", "b.txt"}));
#else
  // NTFS order, by upper-cased bytes: "b.txt" before "C" before "_z".
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.txt", "b.txt", "C", "_z"}));
#endif
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.isFolder, entry.name == "." || entry.name == ".." || entry.name == "C");
    EXPECT_EQ(entry.size, entry.name == "b.txt" ? 3u : entry.name == "A.txt" ? 1u : 0u);
  }
  std::vector<std::string> bare;
  // list_names gives the same names without kinds or sizes, dots included; both lists are sorted
  // first, so only their contents are compared.
  ASSERT_EQ(folder.list_names(bare), error::kSuccess);
  std::sort(bare.begin(), bare.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(bare, names);
  // size starts at 99 so the checks show that kind_of overwrote it: 0 for the folder C and 3 for
  // b.txt.
  std::uint64_t size = 99;
  EXPECT_EQ(folder.kind_of("C", &size), EntryKind::folder);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(folder.kind_of("b.txt", &size), EntryKind::file);
  EXPECT_EQ(size, 3u);
  // The size pointer may be left out; a missing name answers EntryKind::none rather than failing.
  EXPECT_EQ(folder.kind_of("missing"), EntryKind::none);
  // Where the volume can be flushed whole (always on Linux), it flushes.
  const VolumeFlush volume(folder);
#ifndef _WIN32
  EXPECT_TRUE(volume.available());
#endif
  // On Windows the flush is tried only where VolumeFlush reports it available.
  if (volume.available()) {
    EXPECT_EQ(volume.flush(), error::kSuccess);
  }
  try {
    folder.clear_attributes("missing");
    ADD_FAILURE() << "a missing file must be refused";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.cause(), FileErrorCause::fileNotFound);
    // The error names the path that the held folder forms from its own path and the name.
    EXPECT_EQ(failure.path(), folder.path_of("missing"));
  }
}

// Windows decides by the attributes it reads by handle; a junction or a
// symbolic link to a folder carries both the folder and the reparse bit.
TEST(HeldFolder, AReparsePointIsNeverHeldAsAFolder) {
  // Each row gives the attributes read by handle, the kind they map to, and what holding the entry
  // as a folder answers. The reparse bit wins over the folder bit, so a linked folder is a link
  // and is refused with kStoppedOnSymlink; a file or a device is refused with kDirectory.
  const std::tuple<std::uint32_t, EntryKind, ErrorCode> cases[] = {
      {kAttributeDirectory, EntryKind::folder, error::kSuccess},
      {kAttributeDirectory | kAttributeReparsePoint, EntryKind::link, error::kStoppedOnSymlink},
      {kAttributeReparsePoint, EntryKind::link, error::kStoppedOnSymlink},
      {0x20 /* archive */, EntryKind::file, error::kDirectory},
      {kAttributeDevice, EntryKind::special, error::kDirectory},
  };
  for (const auto& [attributes, kind, hold] : cases) {
    SCOPED_TRACE(attributes);
    EXPECT_EQ(kind_from_attributes(attributes), kind);
    EXPECT_EQ(folder_hold_refusal(attributes), hold);
  }
}

#ifdef _WIN32
TEST(HeldFolder, ClearAttributesMakesAReadOnlyFileNormal) {
  TempDir dir;
  const std::string path = dir.file("locked");
  write_file(path, "x");
  const DWORD set = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), set));
  // Attributes are cleared by a name relative to the held folder, not by a full path.
  held(dir).clear_attributes("locked");
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & set, 0u);
}
#else
// Returns the mode bits of the entry itself, since lstat does not follow a link, or 0 if lstat
// fails.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(HeldFolder, ClearAttributesAddsOwnerWriteAndKeepsTheOtherBits) {
  // Only owner write is added: 0444 becomes 0644, 0555 becomes 0755, and the set-user-id bit of
  // 04550 survives in 04750.
  const std::pair<mode_t, mode_t> cases[] = {{0444, 0644}, {0555, 0755}, {04550, 04750}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    TempDir dir;
    const std::string path = dir.file("file");
    write_file(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), before), 0);
    held(dir).clear_attributes("file");
    EXPECT_EQ(mode_of(path), after);
  }
}

TEST(HeldFolder, LinksAreEntriesOfTheirOwnAndNeverFollowed) {
  TempDir dir, outside;
  // The target lives in a separate folder, so a link that was followed would reach a file outside
  // the held folder.
  const std::string file = outside.file("file");
  write_file(file, "file");
  write_file(dir.file("new"), "new");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(::symlink(file.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("nothing").c_str(), dir.file("gone").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("elsewhere").c_str()), 0);
  const HeldFolder folder = held(dir);
  // A dangling link is still reported as a link.
  EXPECT_EQ(folder.kind_of("gone"), EntryKind::link);
  folder.clear_attributes("link");
  folder.clear_attributes("gone");
  // Clearing attributes on both links left the target read-only, so neither link was followed.
  EXPECT_EQ(mode_of(file), 0444u);
  HeldFolder through;
  // A link to a folder is refused when held as a folder, and make_folder on its name answers that
  // the entry already exists.
  EXPECT_EQ(folder.open_folder("elsewhere", through), error::kStoppedOnSymlink);
  EXPECT_EQ(folder.make_folder("elsewhere"), kExistingFolderCode);
  // rename replaces the link itself: the name now holds a regular file with the content of new,
  // and the file outside is unchanged.
  ASSERT_EQ(folder.rename("new", "link"), error::kSuccess);
  EXPECT_EQ(folder.kind_of("link"), EntryKind::file);
  EXPECT_EQ(read_file(dir.file("link")), "new");
  EXPECT_EQ(read_file(file), "file");
}
#endif

}  // namespace
}  // namespace mendkit::platform
