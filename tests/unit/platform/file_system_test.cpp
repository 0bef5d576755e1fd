/*
 * Checks the path-based file-system calls. Each operation answers a system error code, and the C
 * runtime's errno for that code is the same on both platforms. Listings put the two dot entries
 * first and carry folder flags and sizes. Clearing the attributes of a missing path raises
 * FileError, and on POSIX a symbolic link is an entry of its own that these calls never follow.
 * Every case builds its own TempDir, so no case depends on another.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <tuple>

#include "install/crt_errno.h"
#include "platform/file.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace mendkit::platform {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

#ifdef _WIN32
// The codes differ by platform, but the errno each maps to, checked through crt_errno_for below,
// is the same on both.
constexpr ErrorCode kMissingFolderCode = 3;  // ERROR_PATH_NOT_FOUND
constexpr ErrorCode kExistingFolderCode = 183;  // ERROR_ALREADY_EXISTS
#else
constexpr ErrorCode kMissingFolderCode = 2;  // ENOENT
constexpr ErrorCode kExistingFolderCode = 80;  // EEXIST
#endif

// Builds dir/folder/name; with a folder that was never made, the parent is missing, which gives
// the missing-folder code.
std::string inside(const TempDir& dir, const std::string& folder, const std::string& name) {
  return (dir.path() / folder / name).string();
}

// Each call answers the system code; the debugger log shows the errno the C
// runtime gives that code, the same on both platforms.
TEST(FileSystem, CallsAnswerTheSystemCode) {
  using Call = std::function<ErrorCode(const TempDir&)>;
  // The call, its code, the errno logged for it, what "old" then holds ("": gone).
  const std::tuple<const char*, Call, ErrorCode, long, const char*> cases[] = {
      {"make", [](auto& d) { return make_folder(d.file("made")); }, 0, 0, "old"},
      {"make existing", [](auto& d) { return make_folder(d.file("dir")); }, kExistingFolderCode,
       EEXIST, "old"},
      {"make in missing", [](auto& d) { return make_folder(inside(d, "none", "made")); },
       kMissingFolderCode, ENOENT, "old"},
      {"delete", [](auto& d) { return delete_file(d.file("old")); }, 0, 0, ""},
      {"delete missing", [](auto& d) { return delete_file(d.file("none")); }, 2, ENOENT, "old"},
      {"replace", [](auto& d) { return replace_file(d.file("new"), d.file("old")); }, 0, 0, "new"},
      {"replace from missing", [](auto& d) { return replace_file(d.file("none"), d.file("old")); },
       2, ENOENT, "old"},
      {"replace into missing",
       [](auto& d) { return replace_file(d.file("new"), inside(d, "none", "old")); },
       kMissingFolderCode, ENOENT, "old"},
      {"replace a folder", [](auto& d) { return replace_file(d.file("new"), d.file("dir")); },
       error::kAccessDenied, EACCES, "old"},
  };
  // Each case gets a fresh folder holding the files "old" and "new" and an empty folder "dir", so
  // one case's deletion or replacement cannot change what the next case expects.
  for (const auto& [what, call, codeExpected, errnoExpected, oldAfter] : cases) {
    SCOPED_TRACE(what);
    TempDir dir;
    write_file(dir.file("old"), "old");
    write_file(dir.file("new"), "new");
    std::filesystem::create_directory(dir.path() / "dir");
    const ErrorCode code = call(dir);
    EXPECT_EQ(code, codeExpected);
    // crt_errno_for gives the errno logged for the code; success (0) must map to 0.
    EXPECT_EQ(crt_errno_for(code), errnoExpected);
    // An expectation of "" means "old" was removed (delete); "new" means replace moved the content
    // of new over it; otherwise it is untouched.
    EXPECT_EQ(read_file(dir.file("old")), oldAfter);
  }
}

TEST(FileSystem, ListsAFolderDotsFirstWithFolderFlagsAndSizes) {
  TempDir dir;
  write_file(dir.file("b.txt"), "bbb");
  write_file(dir.file("A.txt"), "a");
  write_file(dir.file("_z"), "");
  std::filesystem::create_directory(dir.path() / "C");
  std::vector<DirectoryEntry> entries;
  // list_directory fills the vector and answers kSuccess; the same vector is reused below for a
  // failing call.
  ASSERT_EQ(error::kSuccess, list_directory(dir.path().string(), entries));
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
#ifdef _WIN32
  // Windows lists in the file system's order (under Wine the host's): the names alone count.
  std::sort(names.begin() + 2, names.end());
  // Only positions 2 onward were sorted, so this still checks that "." and ".." come first;
  // std::sort orders by bytes, putting upper case before "_" and "_" before lower case.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.txt", "C", "_z", "b.txt"}));
#else
  // NTFS order, by upper-cased bytes: "b.txt" before "C" before "_z".
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.txt", "b.txt", "C", "_z"}));
#endif
  // Dot entries count as folders, folders report size 0, and only the two files with content have
  // a non-zero size.
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.isFolder, entry.name == "." || entry.name == ".." || entry.name == "C");
    EXPECT_EQ(entry.size, entry.name == "b.txt" ? 3u : entry.name == "A.txt" ? 1u : 0u);
  }
  // A missing folder gives some failure code; the test does not pin down which one.
  EXPECT_NE(list_directory(dir.file("missing"), entries), error::kSuccess);
}

TEST(FileSystem, ClearingAMissingFilesAttributesRaisesFileError) {
  TempDir dir;
  const std::string path = dir.file("missing");
  EXPECT_FALSE(path_exists(path));
  try {
    clear_attributes(path);
    ADD_FAILURE() << "a missing file must be refused";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.cause(), FileErrorCause::fileNotFound);
    // The error carries the path in the form full_path makes it, not necessarily the form passed
    // in.
    EXPECT_EQ(failure.path(), full_path(path));
  }
}

#ifdef _WIN32
TEST(FileSystem, ClearAttributesMakesAReadOnlyFileNormal) {
  TempDir dir;
  const std::string path = dir.file("locked");
  write_file(path, "x");
  const DWORD set = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), set));
  clear_attributes(path);
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & set, 0u);
}
#else
// Returns the permission and set-id bits of the path itself, since lstat does not follow a link,
// or 0 if lstat fails.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(FileSystem, ClearAttributesAddsOwnerWriteAndKeepsTheOtherBits) {
  // Each pair is the mode before and after: only owner write (0200) is added, so 0444 becomes
  // 0644, and the set-user-id bit of 04550 stays, giving 04750.
  const std::pair<mode_t, mode_t> cases[] = {{0444, 0644}, {0555, 0755}, {04550, 04750}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    TempDir dir;
    const std::string path = dir.file("file");
    write_file(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), before), 0);
    clear_attributes(path);
    EXPECT_EQ(mode_of(path), after);
  }
}

TEST(FileSystem, SymbolicLinksAreEntriesOfTheirOwnAndNeverFollowed) {
  TempDir dir;
  const std::string file = dir.file("file"), link = dir.file("link"), dangling = dir.file("gone");
  write_file(file, "file");
  write_file(dir.file("new"), "new");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("nothing").c_str(), dangling.c_str()), 0);
  // A dangling link exists as an entry for path_exists, and is_symbolic_link looks at the link,
  // not at what it names.
  EXPECT_TRUE(path_exists(dangling));
  EXPECT_TRUE(is_symbolic_link(dangling));
  clear_attributes(link);
  clear_attributes(dangling);
  // Clearing attributes through either link left the target's read-only mode as it was, so neither
  // link was followed.
  EXPECT_EQ(mode_of(file), 0444u);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(error::kSuccess, list_directory(dir.path().string(), entries));
  // After the dots, NTFS order by upper-cased bytes is FILE, GONE, LINK, NEW, which puts "gone" at
  // index 3.
  EXPECT_EQ(entries[3].name, "gone");  // listed, though it names nothing
  ASSERT_EQ(replace_file(dir.file("new"), link), error::kSuccess);
  // replace_file put a regular file in place of the link itself, so the file the link named keeps
  // its content.
  EXPECT_FALSE(is_symbolic_link(link));
  EXPECT_EQ(read_file(link), "new");
  EXPECT_EQ(read_file(file), "file");
}
#endif

}  // namespace
}  // namespace mendkit::platform
