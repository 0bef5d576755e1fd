// The handle table of the Linux registry store: the predefined roots and the
// keys opened below them.
#include "platform/posix/registry_handles.h"

#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace mendkit::platform::store {

namespace {

struct Root {
  RegKey handle;
  const char* name;
};

constexpr std::array<Root, 7> kRoots = {{
    {kHkeyClassesRoot, "HKEY_CLASSES_ROOT"},
    {kHkeyCurrentUser, "HKEY_CURRENT_USER"},
    {kHkeyLocalMachine, "HKEY_LOCAL_MACHINE"},
    {kHkeyUsers, "HKEY_USERS"},
    {kHkeyPerformanceData, "HKEY_PERFORMANCE_DATA"},
    {kHkeyCurrentConfig, "HKEY_CURRENT_CONFIG"},
    {kHkeyDynData, "HKEY_DYN_DATA"},
}};

// The one piece of process state the store keeps, as the system keeps its
// handle table: what each handle stands for.
class HandleTable {
 public:
  std::optional<OpenedKey> find(RegKey handle) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(handle);
    if (found == open_.end()) return std::nullopt;
    return found->second;
  }
  RegKey add(OpenedKey opened) {
    std::lock_guard lock(mutex_);
    next_ += 4;
    open_.emplace(next_, std::move(opened));
    return next_;
  }
  bool remove(RegKey handle) {
    std::lock_guard lock(mutex_);
    return open_.erase(handle) == 1;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<RegKey, OpenedKey> open_;
  RegKey next_ = 0x1000;
};

HandleTable& table() {
  static HandleTable handles;
  return handles;
}

const Root* find_root(RegKey handle) {
  for (const auto& root : kRoots) {
    if (root.handle == handle) return &root;
  }
  return nullptr;
}

}  // namespace

bool is_predefined(RegKey handle) { return find_root(handle) != nullptr; }

std::optional<OpenedKey> find_handle(RegKey handle) {
  if (const Root* root = find_root(handle)) return OpenedKey{{root->name}, kKeyAllAccess};
  return table().find(handle);
}

RegKey add_handle(OpenedKey opened) { return table().add(std::move(opened)); }

bool remove_handle(RegKey handle) { return is_predefined(handle) || table().remove(handle); }

}  // namespace mendkit::platform::store
