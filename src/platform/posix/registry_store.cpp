// The Linux registry store: one folder per key, holding one file per key.
#include "platform/posix/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/errno_codes.h"
#include "platform/posix/registry_names.h"
#include "platform/system_error.h"

namespace mendkit::platform::store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultStoreFolder = "/var/lib/mendkit/registry";
constexpr const char* kLockFileName = ".lock";
constexpr const char* kKeyFileName = ".key";
constexpr const char* kNewKeyFileName = ".key.new";
constexpr RegStatus kCorrupt = error::kRegistryCorrupt;
constexpr RegStatus kNotFound = error::kFileNotFound;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kFiletimeUnixEpoch = 11644473600ull;

RegStatus errno_status() { return error_from_errno(errno); }

// A descriptor closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and tells whether the system took the close.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

std::string folder_name(const std::string& keyName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (const char c : fold_name(keyName)) {
    const bool escape = c == '%' || c == '/' || (c == '.' && name.empty());
    if (!escape) {
      name += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    name += '%';
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return name;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key name a folder stands for, in upper case: what enumeration shows
// when the key's own file cannot be read.
std::string name_of_folder(const std::string& folder) {
  std::string name;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] == '%' && i + 2 < folder.size() && hex_digit(folder[i + 1]) >= 0 &&
        hex_digit(folder[i + 2]) >= 0) {
      name += static_cast<char>(hex_digit(folder[i + 1]) * 16 + hex_digit(folder[i + 2]));
      i += 2;
    } else {
      name += folder[i];
    }
  }
  return name;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Flushes a folder's entries (a rename or a new name in it) to disk.
void sync_folder(const fs::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Writes the file whole under its temporary name, flushes it and renames it
// into place: the only way a key file ever changes.
RegStatus replace_key_file(const fs::path& folder, const std::string& bytes) {
  const fs::path temporary = folder / kNewKeyFileName;
  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return errno_status();
  if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.close() ||
      ::rename(temporary.c_str(), (folder / kKeyFileName).c_str()) != 0) {
    const RegStatus status = errno_status();
    ::unlink(temporary.c_str());
    return status;
  }
  sync_folder(folder);
  return 0;
}

// Reads a whole file; 2 when it is not there.
RegStatus read_whole_file(const fs::path& path, std::string& bytes) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOTDIR ? kNotFound : errno_status();
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno_status();
  if (!S_ISREG(info.st_mode)) return kCorrupt;
  bytes.assign(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno_status();
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return 0;
}

KeyRecord empty_root(const KeyPath& key) {
  KeyRecord record;
  record.name = key.front();
  return record;
}

// A subkey as enumeration shows it; a damaged file still shows its name.
SubkeyEntry subkey_entry(const fs::path& folder) {
  SubkeyEntry entry;
  entry.name = name_of_folder(folder.filename().string());
  std::string bytes;
  KeyRecord record;
  if (read_whole_file(folder / kKeyFileName, bytes) == 0 && decode_key_record(bytes, record)) {
    entry.name = record.name;
    entry.keyClass = record.keyClass;
    entry.lastWriteTime = record.lastWriteTime;
  }
  return entry;
}

bool is_key_folder(const fs::directory_entry& entry) {
  std::error_code ignored;
  const std::string name = entry.path().filename().string();
  return !name.empty() && name.front() != '.' && entry.is_directory(ignored) &&
         fs::exists(entry.path() / kKeyFileName, ignored);
}

}  // namespace

// The store on disk:
//
//   $MENDKIT_REGISTRY_DIR/                 default /var/lib/mendkit/registry
//     .lock                                the lock file (flock)
//     HKEY_LOCAL_MACHINE/                  one folder per root key
//       .key                               the root key's own values, once it has any
//       SOFTWARE/                          one folder per subkey, named by the
//         LARKMOOR LTD/                    key's name in upper case, with "%",
//           .key                           "/" and a leading "." written %XX
//           .key.new                       a new version of .key being written
//
// A key exists exactly when its folder holds ".key" (a root key always
// exists). The name as spelled when the key was made is kept in that file,
// so names are found without regard to case and still enumerate as created.
fs::path store_folder() {
  const char* configured = std::getenv("MENDKIT_REGISTRY_DIR");
  return fs::path(configured != nullptr && *configured != '\0' ? configured
                                                                : kDefaultStoreFolder);
}

fs::path key_folder(const KeyPath& key) {
  fs::path folder = store_folder();
  for (const auto& name : key) folder /= folder_name(name);
  return folder;
}

fs::path key_file(const KeyPath& key) { return key_folder(key) / kKeyFileName; }

std::uint64_t filetime_now() {
  const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return kFiletimeUnixEpoch * 10'000'000ull + static_cast<std::uint64_t>(since1970.count()) / 100;
}

// Keeping the store whole:
// - Every change replaces a whole key file: the new content goes to
//   ".key.new", is flushed to disk (fsync), and is renamed over ".key"; then
//   the folder is flushed. A process killed at any point leaves either the
//   old file or the new one, and a stale ".key.new" is simply overwritten.
// - A new key's folder is made before its file is written, and a removed
//   key's file goes before its folder, so a half-made or half-removed key
//   never counts as existing. Parents are made before children and removed
//   after them.
// - Every change runs under an exclusive flock on ".lock" from reading the
//   file to renaming the new one, so changes by different processes follow
//   one another and none is lost; reads take the lock shared.
StoreLock::StoreLock(Kind kind) {
  const fs::path lockFile = store_folder() / kLockFileName;
  if (kind == Kind::exclusive) {
    std::error_code made;
    fs::create_directories(store_folder(), made);
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } else {
    fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) return;  // nothing was ever written
  }
  if (fd_ < 0) {
    status_ = errno_status();
    return;
  }
  const int operation = kind == Kind::exclusive ? LOCK_EX : LOCK_SH;
  while (::flock(fd_, operation) != 0) {
    if (errno == EINTR) continue;
    status_ = errno_status();
    return;
  }
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

RegStatus check_store_folder() {
  struct stat info {};
  if (::stat(store_folder().c_str(), &info) != 0) {
    return errno == ENOENT ? 0 : errno_status();
  }
  return S_ISDIR(info.st_mode) ? 0 : error::kPathNotFound;
}

bool key_exists(const KeyPath& key) {
  if (key.size() == 1) return true;
  struct stat info {};
  return ::stat(key_file(key).c_str(), &info) == 0;
}

RegStatus read_key(const KeyPath& key, KeyRecord& record) {
  std::string bytes;
  const RegStatus status = read_whole_file(key_file(key), bytes);
  if (status == kNotFound && key.size() == 1) {
    record = empty_root(key);
    return 0;
  }
  if (status != 0) return status;
  return decode_key_record(bytes, record) ? 0 : kCorrupt;
}

RegStatus write_key(const KeyPath& key, const KeyRecord& record) {
  const fs::path folder = key_folder(key);
  if (key.size() == 1) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) return error_from_errno(made.value());
  }
  return replace_key_file(folder, encode_key_record(record));
}

RegStatus make_key(const KeyPath& key, const KeyRecord& record) {
  const fs::path folder = key_folder(key);
  std::error_code made;
  fs::create_directories(folder, made);  // the parent exists; a root may not yet
  if (made) return error_from_errno(made.value());
  const RegStatus status = replace_key_file(folder, encode_key_record(record));
  if (status == 0) sync_folder(folder.parent_path());
  return status;
}

RegStatus remove_key(const KeyPath& key) {
  const fs::path folder = key_folder(key);
  if (::unlink((folder / kKeyFileName).c_str()) != 0) return errno_status();
  // What is left are leftovers of interrupted writes, no keys.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  sync_folder(folder.parent_path());
  return 0;
}

RegStatus list_subkeys(const KeyPath& key, std::vector<SubkeyEntry>& subkeys) {
  subkeys.clear();
  std::error_code listed;
  fs::directory_iterator entry(key_folder(key), listed);
  std::vector<std::pair<std::string, fs::path>> folders;
  for (; !listed && entry != fs::directory_iterator(); entry.increment(listed)) {
    if (!is_key_folder(*entry)) continue;
    folders.emplace_back(name_of_folder(entry->path().filename().string()), entry->path());
  }
  if (listed && listed != std::errc::no_such_file_or_directory) {
    return error_from_errno(listed.value());
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& [name, folder] : folders) subkeys.push_back(subkey_entry(folder));
  return 0;
}

}  // namespace mendkit::platform::store
