/*
 * Implements RegistryScratch. Each object takes a unique name and, on non-Windows builds, a
 * temporary store folder that MENDKIT_REGISTRY_DIR is pointed at. Keys are queued for removal as a
 * test goes on. The destructor deletes them in reverse order, then restores or clears the
 * variable. remove_tree deletes a key with all below it, then each parent left empty.
 */
#include "unit/records/registry_scratch.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "records/registry.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace mendkit::test {

namespace {

constexpr const char* kStoreVariable = "MENDKIT_REGISTRY_DIR";

// Joins the process id, the clock tick count modulo one billion and a per-process counter with
// dashes, e.g. T4242-123456789-0; the counter keeps two scratches in one process apart when the
// tick repeats.
std::string unique_name() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string name = "T";
  for (const long long part : {static_cast<long long>(::getpid()),
                               static_cast<long long>(stamp % 1000000000),
                               static_cast<long long>(counter++)}) {
    name.append(std::to_string(part)).append("-");
  }
  // Drops the dash left after the last part.
  name.pop_back();
  return name;
}

void set_store_variable(const std::string& value) {
#ifdef _WIN32
  _putenv_s(kStoreVariable, value.c_str());
#else
  ::setenv(kStoreVariable, value.c_str(), 1);
#endif
}

void clear_store_variable() {
#ifdef _WIN32
  _putenv_s(kStoreVariable, "");
#else
  ::unsetenv(kStoreVariable);
#endif
}

// Deletes the key `name` below `parent` when it has nothing below it.
void remove_if_empty(platform::RegKey root, const std::string& parent, const std::string& name,
                     platform::RegSam access) {
  platform::RegKey key = 0;
  // A parent that cannot be opened is skipped, and its child stays.
  if (platform::RegOpenKeyExA(root, parent.c_str(), 0, access, &key) != 0) return;
  platform::RegDeleteKeyA(key, name.c_str());
  platform::RegCloseKey(key);
}

void remove_tree(platform::RegKey root, const std::string& path, platform::RegSam access) {
  const std::size_t cut = path.rfind('\\');
  if (cut == std::string::npos) return;  // never a key right below a root
  CRegistry registry;
  // Opens the parent and deletes the last component with everything below it; a key that is
  // already gone or unopenable is simply passed over.
  if (registry.Connect(root) && registry.OpenKey(path.substr(0, cut).c_str(), access)) {
    registry.DeleteKeyTree(path.substr(cut + 1).c_str());
  }
  registry.Close();
  std::string child = path.substr(0, cut);
  // Walks upward: for Software\MendkitTest\T1, once T1 is gone it tries MendkitTest below
  // Software, then stops because no separator is left, so the first name is never removed.
  for (std::size_t up = child.rfind('\\'); up != std::string::npos; up = child.rfind('\\')) {
    remove_if_empty(root, child.substr(0, up), child.substr(up + 1), access);
    child.erase(up);
  }
}

}  // namespace

RegistryScratch::RegistryScratch()
    : name_(unique_name()), keyPath_("Software\\MendkitTest\\" + name_) {
#ifndef _WIN32
  // Records whether the variable was set as well as its value, so an earlier setting is restored
  // exactly rather than cleared.
  const char* previous = std::getenv(kStoreVariable);
  hadStoreFolder_ = previous != nullptr;
  if (previous != nullptr) previousStoreFolder_ = previous;
  store_ = std::make_unique<TempDir>();
  set_store_variable(store_folder());
#endif
  // The scratch's own key is queued first, so it is removed last.
  remove_afterwards(platform::kHkeyCurrentUser, keyPath_, platform::kKeyAllAccess);
}

RegistryScratch::~RegistryScratch() {
  // Reverse order handles later registrations before earlier ones.
  for (auto removal = removals_.rbegin(); removal != removals_.rend(); ++removal) {
    remove_tree(removal->root, removal->path, removal->access);
  }
  // Only non-Windows builds make store_, so Windows builds leave the environment alone.
  if (!store_) return;
  if (hadStoreFolder_) {
    set_store_variable(previousStoreFolder_);
  } else {
    clear_store_variable();
  }
}

void RegistryScratch::remove_afterwards(platform::RegKey root, const std::string& path,
                                        platform::RegSam access) {
  removals_.push_back({root, path, access});
}

std::string RegistryScratch::store_folder() const {
  // The registry subfolder is not made here; the store first appears with its first change.
  return store_ ? (store_->path() / "registry").string() : std::string();
}

}  // namespace mendkit::test
