// The Linux registry store's folders, its lock and its atomic writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/registry_key_file.h"
#include "platform/registry.h"

// The layout and the rules that keep the store whole are described in
// registry_store.cpp; the byte format of a key file in registry_key_file.cpp.
namespace mendkit::platform::store {

// A key: the name of its root key, then the names of the keys below it.
using KeyPath = std::vector<std::string>;

// MENDKIT_REGISTRY_DIR, or /var/lib/mendkit/registry when that is unset.
std::filesystem::path store_folder();
// The folder of a key and the file that holds it.
std::filesystem::path key_folder(const KeyPath& key);
std::filesystem::path key_file(const KeyPath& key);

// The current time as a FILETIME.
std::uint64_t filetime_now();

// The store-wide lock between processes, held while the object lives:
// shared to read, exclusive to change. A shared lock on a store that was
// never written holds nothing, since there is nothing to protect yet.
class StoreLock {
 public:
  enum class Kind { shared, exclusive };
  explicit StoreLock(Kind kind);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  // 0 when the lock is held, else the error that kept it from being taken.
  RegStatus status() const { return status_; }

 private:
  int fd_ = -1;
  RegStatus status_ = 0;
};

// 0 when the store can be used: its folder exists or can still be made.
RegStatus check_store_folder();

// Whether the key exists (a root key always does).
bool key_exists(const KeyPath& key);
// Reads and checks a key: 2 when it does not exist, 1015 when its file is
// corrupt. A root key that holds nothing yet reads as empty.
RegStatus read_key(const KeyPath& key, KeyRecord& record);
// Replaces the file of an existing key (or of a root key) atomically.
RegStatus write_key(const KeyPath& key, const KeyRecord& record);
// Makes a new key below an existing parent.
RegStatus make_key(const KeyPath& key, const KeyRecord& record);
// Removes a key that has no subkeys.
RegStatus remove_key(const KeyPath& key);

struct SubkeyEntry {
  std::string name;
  std::string keyClass;
  std::uint64_t lastWriteTime = 0;
};
// The subkeys of a key in the order the registry enumerates them: by their
// names in upper case.
RegStatus list_subkeys(const KeyPath& key, std::vector<SubkeyEntry>& subkeys);

}  // namespace mendkit::platform::store
