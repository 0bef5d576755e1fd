// Linux stand-in for the registry functions of ADVAPI32, over the
// file-backed store of registry_store.cpp.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>

#include "platform/errno_codes.h"
#include "platform/posix/registry_handles.h"
#include "platform/posix/registry_names.h"
#include "platform/posix/registry_store.h"
#include "platform/registry.h"
#include "platform/system_error.h"

// Each function answers with the code Windows gives in the same case: 2 for
// a missing key or value, 234 for a name or data that does not fit the
// caller's buffer, 259 past the last item, 5 for a right the handle was not
// opened with (or a key that still has subkeys), 6 for a handle that is not
// open, 1018 for a key deleted while open, 1015 for a key file that is
// damaged.
//
// What the store does not have: registry views (KEY_WOW64_* are accepted and
// ignored, there is one view), volatile keys, hives and their files,
// security descriptors and change notification. Creating a key with any
// option but REG_OPTION_NON_VOLATILE, and RegLoadKeyA, RegUnLoadKeyA,
// RegSaveKeyA, RegRestoreKeyA, RegReplaceKeyA, RegGetKeySecurity,
// RegSetKeySecurity and RegNotifyChangeKeyValue fail with 120. Security
// attributes given to RegCreateKeyExA are ignored.
namespace mendkit::platform {

namespace {

using store::KeyPath;
using store::KeyRecord;
using store::OpenedKey;
using store::StoreLock;

constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

constexpr RegSam kMaximumAllowed = 0x02000000;
constexpr RegSam kGenericAll = 0x10000000;
constexpr RegSam kGenericWrite = 0x40000000;
constexpr RegSam kGenericRead = 0x80000000;

// Runs a function's body so that nothing it throws leaves the seam.
template <typename Body>
RegStatus guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return error::kNotEnoughMemory;
  } catch (const std::filesystem::filesystem_error& failure) {
    return error_from_errno(failure.code().value());
  } catch (...) {
    return error::kIoDevice;
  }
}

// The specific rights a handle holds for the rights it was asked for.
RegSam granted_access(RegSam asked) {
  if ((asked & (kMaximumAllowed | kGenericAll)) != 0) return kKeyAllAccess;
  RegSam access = asked & ~(kKeyWow64_32Key | kKeyWow64_64Key);
  if ((asked & kGenericRead) != 0) access |= kKeyRead;
  if ((asked & kGenericWrite) != 0) access |= kKeyWrite;
  return access;
}

// The names of a path below a key. As on Windows, a path may not start with
// a backslash, and empty names between backslashes are skipped.
RegStatus split_path(const char* path, std::vector<std::string>& names) {
  names.clear();
  if (path == nullptr) return 0;
  const std::string_view text(path);
  if (!text.empty() && text.front() == '\\') return error::kBadPathname;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\\', start), text.size());
    if (end - start > kMaxKeyNameLength) return error::kInvalidParameter;
    if (end > start) names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}

RegStatus find_open_key(RegKey handle, OpenedKey& opened) {
  auto found = store::find_handle(handle);
  if (!found) return error::kInvalidHandle;
  opened = std::move(*found);
  return 0;
}

// The open key behind a handle and the key a path below it names.
RegStatus resolve(RegKey handle, const char* path, OpenedKey& base, KeyPath& target) {
  std::vector<std::string> names;
  if (const RegStatus status = split_path(path, names); status != 0) return status;
  if (const RegStatus status = find_open_key(handle, base); status != 0) return status;
  target = base.key;
  target.insert(target.end(), names.begin(), names.end());
  return 0;
}

RegStatus check_access(const OpenedKey& opened, RegSam needed) {
  return (opened.access & needed) == needed ? 0 : error::kAccessDenied;
}

// An open key's handle and rights checked, its record read.
RegStatus read_open_key(RegKey handle, RegSam needed, OpenedKey& opened, KeyRecord& record) {
  if (const RegStatus status = find_open_key(handle, opened); status != 0) return status;
  if (const RegStatus status = check_access(opened, needed); status != 0) return status;
  const RegStatus status = store::read_key(opened.key, record);
  return status == error::kFileNotFound ? error::kKeyDeleted : status;
}

// A name into a caller's buffer of *size characters, terminating zero
// included; *size becomes the name's length.
RegStatus copy_name(std::string_view name, char* buffer, std::uint32_t* size) {
  if (name.size() + 1 > *size) return error::kMoreData;
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *size = static_cast<std::uint32_t>(name.size());
  return 0;
}

// Value data into a caller's buffer of *size bytes; *size becomes the data's
// size, also when the buffer is too small or there is none.
RegStatus copy_data(std::string_view bytes, std::uint8_t* data, std::uint32_t* size) {
  if (size == nullptr) return 0;
  const bool fits = bytes.size() <= *size;
  if (data != nullptr && fits) std::memcpy(data, bytes.data(), bytes.size());
  *size = static_cast<std::uint32_t>(bytes.size());
  return data != nullptr && !fits ? error::kMoreData : 0;
}

// Reads, changes and writes back the record of an open key under the
// exclusive lock, so that no other change comes in between.
template <typename Change>
RegStatus change_open_key(RegKey handle, RegSam needed, Change&& change) {
  StoreLock lock(StoreLock::Kind::exclusive);
  if (lock.status() != 0) return lock.status();
  OpenedKey opened;
  KeyRecord record;
  if (const RegStatus status = read_open_key(handle, needed, opened, record); status != 0) {
    return status;
  }
  if (const RegStatus status = change(record); status != 0) return status;
  record.lastWriteTime = store::filetime_now();
  return store::write_key(opened.key, record);
}

// Makes every missing key from below `existing` names down to the target;
// the target's class is `keyClass`. Sets `created` when the target is new.
RegStatus make_missing_keys(const KeyPath& target, std::size_t existing,
                            const char* keyClass, bool& created) {
  created = false;
  for (std::size_t length = existing + 1; length <= target.size(); ++length) {
    const KeyPath key(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(length));
    if (store::key_exists(key)) continue;
    KeyRecord record;
    record.name = key.back();
    if (length == target.size() && keyClass != nullptr) record.keyClass = keyClass;
    record.lastWriteTime = store::filetime_now();
    if (const RegStatus status = store::make_key(key, record); status != 0) return status;
    created = length == target.size();
  }
  return 0;
}

// A handle for a key just opened or created; a root key is its own handle.
RegKey handle_for(RegKey base, const KeyPath& target, RegSam access) {
  if (target.size() == 1 && store::is_predefined(base)) return base;
  return store::add_handle(OpenedKey{target, granted_access(access)});
}

std::string local_computer_name() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  std::string name(host);
  name = store::fold_name(name.substr(0, name.find('.')));
  return name.substr(0, kMaxComputerNameLength);
}

bool is_local_computer(std::string_view name) {
  if (name.substr(0, 2) == "\\\\") name.remove_prefix(2);
  return store::same_name(name, local_computer_name());
}

struct KeyCounts {
  std::uint32_t subKeys = 0, maxSubKeyLength = 0, maxClassLength = 0;
  std::uint32_t values = 0, maxValueNameLength = 0, maxValueLength = 0;
};

KeyCounts count_key(const KeyRecord& record, const std::vector<store::SubkeyEntry>& subkeys) {
  KeyCounts counts;
  counts.subKeys = static_cast<std::uint32_t>(subkeys.size());
  for (const auto& subkey : subkeys) {
    counts.maxSubKeyLength = std::max<std::uint32_t>(counts.maxSubKeyLength, subkey.name.size());
    counts.maxClassLength = std::max<std::uint32_t>(counts.maxClassLength, subkey.keyClass.size());
  }
  counts.values = static_cast<std::uint32_t>(record.values.size());
  for (const auto& value : record.values) {
    counts.maxValueNameLength =
        std::max<std::uint32_t>(counts.maxValueNameLength, value.name.size());
    counts.maxValueLength = std::max<std::uint32_t>(counts.maxValueLength, value.data.size());
  }
  return counts;
}

void put(std::uint32_t* target, std::uint32_t value) {
  if (target != nullptr) *target = value;
}

// Reads the open key, with the right to query it, under the store's shared
// lock, and answers what read makes of it.
template <typename Read>
RegStatus read_queried_key(RegKey key, Read read) {
  StoreLock lock(StoreLock::Kind::shared);
  if (lock.status() != 0) return lock.status();
  OpenedKey opened;
  KeyRecord record;
  if (const RegStatus status = read_open_key(key, kKeyQueryValue, opened, record); status != 0) {
    return status;
  }
  return read(opened, record);
}

}  // namespace

RegStatus RegCloseKey(RegKey key) {
  return guarded([&] { return store::remove_handle(key) ? 0 : error::kInvalidHandle; });
}

RegStatus RegConnectRegistryA(const char* machineName, RegKey key, RegKey* result) {
  return guarded([&]() -> RegStatus {
    if (result == nullptr) return error::kInvalidParameter;
    if (const RegStatus status = store::check_store_folder(); status != 0) return status;
    if (machineName != nullptr && *machineName != '\0' && !is_local_computer(machineName)) {
      return error::kBadNetPath;
    }
    if (!store::find_handle(key)) return error::kInvalidHandle;
    *result = key;  // the local registry: the key itself, as Windows gives it
    return 0;
  });
}

RegStatus RegCreateKeyExA(RegKey key, const char* subKey, std::uint32_t reserved,
                          const char* keyClass, std::uint32_t options, RegSam access,
                          const void* /*securityAttributes*/, RegKey* result,
                          std::uint32_t* disposition) {
  return guarded([&]() -> RegStatus {
    if (result == nullptr || subKey == nullptr || reserved != 0) return error::kInvalidParameter;
    *result = 0;
    if (options != kRegOptionNonVolatile) return error::kCallNotImplemented;
    OpenedKey base;
    KeyPath target;
    if (const RegStatus status = resolve(key, subKey, base, target); status != 0) return status;
    StoreLock lock(StoreLock::Kind::exclusive);
    if (lock.status() != 0) return lock.status();
    if (!store::key_exists(base.key)) return error::kKeyDeleted;
    bool created = false;
    if (const RegStatus status = make_missing_keys(target, base.key.size(), keyClass, created);
        status != 0) {
      return status;
    }
    KeyRecord record;
    if (const RegStatus status = store::read_key(target, record); status != 0) return status;
    put(disposition, created ? kRegCreatedNewKey : kRegOpenedExistingKey);
    *result = handle_for(key, target, access);
    return 0;
  });
}

RegStatus RegDeleteKeyA(RegKey key, const char* subKey) {
  return guarded([&]() -> RegStatus {
    if (subKey == nullptr) return error::kInvalidParameter;
    OpenedKey base;
    KeyPath target;
    if (const RegStatus status = resolve(key, subKey, base, target); status != 0) return status;
    if (target.size() == 1) return error::kAccessDenied;  // a root key stays
    StoreLock lock(StoreLock::Kind::exclusive);
    if (lock.status() != 0) return lock.status();
    if (!store::key_exists(target)) return target == base.key ? error::kKeyDeleted : error::kFileNotFound;
    std::vector<store::SubkeyEntry> subkeys;
    if (const RegStatus status = store::list_subkeys(target, subkeys); status != 0) return status;
    if (!subkeys.empty()) return error::kAccessDenied;
    return store::remove_key(target);
  });
}

RegStatus RegDeleteValueA(RegKey key, const char* valueName) {
  return guarded([&] {
    const std::string_view name = valueName != nullptr ? valueName : "";
    return change_open_key(key, kKeySetValue, [&](KeyRecord& record) -> RegStatus {
      auto& values = record.values;
      const auto found = std::find_if(values.begin(), values.end(), [&](const auto& value) {
        return store::same_name(value.name, name);
      });
      if (found == values.end()) return error::kFileNotFound;
      values.erase(found);
      return 0;
    });
  });
}

RegStatus RegEnumKeyA(RegKey key, std::uint32_t index, char* name, std::uint32_t nameSize) {
  std::uint32_t size = nameSize;
  return RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
}

RegStatus RegEnumKeyExA(RegKey key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                        std::uint32_t* reserved, char* keyClass, std::uint32_t* classSize,
                        std::uint64_t* lastWriteTime) {
  return guarded([&]() -> RegStatus {
    if (name == nullptr || nameSize == nullptr || reserved != nullptr) return error::kInvalidParameter;
    if (keyClass != nullptr && classSize == nullptr) return error::kInvalidParameter;
    OpenedKey opened;
    if (const RegStatus status = find_open_key(key, opened); status != 0) return status;
    if (const RegStatus status = check_access(opened, kKeyEnumerateSubKeys); status != 0) {
      return status;
    }
    StoreLock lock(StoreLock::Kind::shared);
    if (lock.status() != 0) return lock.status();
    if (!store::key_exists(opened.key)) return error::kKeyDeleted;
    std::vector<store::SubkeyEntry> subkeys;
    if (const RegStatus status = store::list_subkeys(opened.key, subkeys); status != 0) {
      return status;
    }
    if (index >= subkeys.size()) return error::kNoMoreItems;
    const auto& subkey = subkeys[index];
    if (const RegStatus status = copy_name(subkey.name, name, nameSize); status != 0) {
      return status;
    }
    if (keyClass != nullptr) {
      if (const RegStatus status = copy_name(subkey.keyClass, keyClass, classSize); status != 0) {
        return status;
      }
    }
    if (lastWriteTime != nullptr) *lastWriteTime = subkey.lastWriteTime;
    return 0;
  });
}

RegStatus RegEnumValueA(RegKey key, std::uint32_t index, char* valueName,
                        std::uint32_t* valueNameSize, std::uint32_t* reserved, RegType* type,
                        std::uint8_t* data, std::uint32_t* dataSize) {
  return guarded([&]() -> RegStatus {
    if (valueName == nullptr || valueNameSize == nullptr || reserved != nullptr) {
      return error::kInvalidParameter;
    }
    if (data != nullptr && dataSize == nullptr) return error::kInvalidParameter;
    return read_queried_key(key, [&](const OpenedKey&, const KeyRecord& record) -> RegStatus {
      if (index >= record.values.size()) return error::kNoMoreItems;
      const auto& value = record.values[index];
      if (const RegStatus status = copy_name(value.name, valueName, valueNameSize); status != 0) {
        return status;
      }
      put(type, value.type);
      return copy_data(value.data, data, dataSize);
    });
  });
}

RegStatus RegFlushKey(RegKey key) {
  // Every change is on disk before the call that made it returns.
  return guarded([&] { return store::find_handle(key) ? 0 : error::kInvalidHandle; });
}

RegStatus RegGetKeySecurity(RegKey, std::uint32_t, void*, std::uint32_t*) {
  return error::kCallNotImplemented;
}

RegStatus RegLoadKeyA(RegKey, const char*, const char*) { return error::kCallNotImplemented; }

RegStatus RegNotifyChangeKeyValue(RegKey, bool, std::uint32_t, std::uintptr_t, bool) {
  return error::kCallNotImplemented;
}

RegStatus RegOpenKeyExA(RegKey key, const char* subKey, std::uint32_t /*options*/, RegSam access,
                        RegKey* result) {
  return guarded([&]() -> RegStatus {
    if (result == nullptr) return error::kInvalidParameter;
    *result = 0;
    OpenedKey base;
    KeyPath target;
    if (const RegStatus status = resolve(key, subKey, base, target); status != 0) return status;
    StoreLock lock(StoreLock::Kind::shared);
    if (lock.status() != 0) return lock.status();
    KeyRecord record;
    const RegStatus status = store::read_key(target, record);
    if (status == error::kFileNotFound && target == base.key) return error::kKeyDeleted;
    if (status != 0) return status;
    *result = handle_for(key, target, access);
    return 0;
  });
}

RegStatus RegQueryInfoKeyA(RegKey key, char* keyClass, std::uint32_t* classSize,
                           std::uint32_t* reserved, std::uint32_t* subKeys,
                           std::uint32_t* maxSubKeyLength, std::uint32_t* maxClassLength,
                           std::uint32_t* values, std::uint32_t* maxValueNameLength,
                           std::uint32_t* maxValueLength, std::uint32_t* securityDescriptorLength,
                           std::uint64_t* lastWriteTime) {
  return guarded([&]() -> RegStatus {
    if (reserved != nullptr || (keyClass != nullptr && classSize == nullptr)) {
      return error::kInvalidParameter;
    }
    return read_queried_key(key, [&](const OpenedKey& opened, const KeyRecord& record) {
      std::vector<store::SubkeyEntry> subkeys;
      if (const RegStatus status = store::list_subkeys(opened.key, subkeys); status != 0) {
        return status;
      }
      if (keyClass != nullptr) {
        if (const RegStatus status = copy_name(record.keyClass, keyClass, classSize); status != 0) {
          return status;
        }
      }
      const KeyCounts counts = count_key(record, subkeys);
      put(subKeys, counts.subKeys);
      put(maxSubKeyLength, counts.maxSubKeyLength);
      put(maxClassLength, counts.maxClassLength);
      put(values, counts.values);
      put(maxValueNameLength, counts.maxValueNameLength);
      put(maxValueLength, counts.maxValueLength);
      put(securityDescriptorLength, 0);  // the store keeps no security
      if (lastWriteTime != nullptr) *lastWriteTime = record.lastWriteTime;
      return RegStatus{0};
    });
  });
}

RegStatus RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* reserved,
                           RegType* type, std::uint8_t* data, std::uint32_t* dataSize) {
  return guarded([&]() -> RegStatus {
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
      return error::kInvalidParameter;
    }
    return read_queried_key(key, [&](const OpenedKey&, const KeyRecord& record) -> RegStatus {
      const auto* value = record.find_value(valueName != nullptr ? valueName : "");
      if (value == nullptr) return error::kFileNotFound;
      put(type, value->type);
      return copy_data(value->data, data, dataSize);
    });
  });
}

RegStatus RegReplaceKeyA(RegKey, const char*, const char*, const char*) {
  return error::kCallNotImplemented;
}

RegStatus RegRestoreKeyA(RegKey, const char*, std::uint32_t) { return error::kCallNotImplemented; }

RegStatus RegSaveKeyA(RegKey, const char*, const void*) { return error::kCallNotImplemented; }

RegStatus RegSetKeySecurity(RegKey, std::uint32_t, void*) { return error::kCallNotImplemented; }

RegStatus RegSetValueExA(RegKey key, const char* valueName, std::uint32_t reserved, RegType type,
                         const std::uint8_t* data, std::uint32_t dataSize) {
  return guarded([&]() -> RegStatus {
    if (reserved != 0) return error::kInvalidParameter;
    if (data == nullptr && dataSize != 0) return error::kNoAccess;
    const std::string_view name = valueName != nullptr ? valueName : "";
    if (name.size() > kMaxValueNameLength) return error::kInvalidParameter;
    const std::string bytes =
        data != nullptr ? std::string(reinterpret_cast<const char*>(data), dataSize) : "";
    return change_open_key(key, kKeySetValue, [&](KeyRecord& record) -> RegStatus {
      auto* value = record.find_value(name);
      if (value == nullptr) {
        value = &record.values.emplace_back();
        value->name = name;
      }
      value->type = type;
      value->data = bytes;
      return 0;
    });
  });
}

RegStatus RegUnLoadKeyA(RegKey, const char*) { return error::kCallNotImplemented; }

bool GetComputerNameA(char* buffer, std::uint32_t* size) {
  if (buffer == nullptr || size == nullptr) return false;
  try {
    const std::string name = local_computer_name();
    if (name.size() + 1 > *size) {
      *size = static_cast<std::uint32_t>(name.size() + 1);
      return false;
    }
    return copy_name(name, buffer, size) == 0;
  } catch (...) {
    return false;
  }
}

}  // namespace mendkit::platform
