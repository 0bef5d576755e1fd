// A corner of the registry that one test owns. On Linux the whole store is a
// fresh folder for the test: MENDKIT_REGISTRY_DIR points there while the
// object lives, and its earlier value comes back afterwards. On Windows the
// test works in the real registry below keys of its own, which are deleted
// with everything in them when the object goes, so the same test code runs
// on both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace mendkit::test {

class TempDir;

class RegistryScratch {
 public:
  RegistryScratch();
  ~RegistryScratch();
  RegistryScratch(const RegistryScratch&) = delete;
  RegistryScratch& operator=(const RegistryScratch&) = delete;

  // A name no other test or run uses.
  const std::string& name() const { return name_; }
  // "Software\MendkitTest\" and the name, below HKEY_CURRENT_USER; it is
  // not made here, but removed afterwards.
  const std::string& key_path() const { return keyPath_; }
  // Removes root\path and everything below it when the test ends, then each
  // parent that this leaves empty, up to the first name of the path.
  void remove_afterwards(platform::RegKey root, const std::string& path, platform::RegSam access);
  // The folder that holds the store (Linux only).
  std::string store_folder() const;

 private:
  struct Removal {
    platform::RegKey root;
    std::string path;
    platform::RegSam access;
  };

  std::string name_;
  std::string keyPath_;
  std::vector<Removal> removals_;
  std::unique_ptr<TempDir> store_;
  bool hadStoreFolder_ = false;
  std::string previousStoreFolder_;
};

}  // namespace mendkit::test
