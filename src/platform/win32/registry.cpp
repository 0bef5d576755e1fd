// The registry functions of ADVAPI32 behind the seam's own types.
#include <windows.h>

#include "platform/registry.h"

namespace mendkit::platform {

namespace {

// The seam's key value is the HKEY reinterpreted; store_key makes the reverse cast, so a key
// handed out by the open calls comes back here unchanged.
HKEY to_hkey(RegKey key) { return reinterpret_cast<HKEY>(key); }

// The high word is shifted up 32 bits and the low word is ORed in: high 1 and low 2 give
// 0x100000002, which is 4294967298.
std::uint64_t from_filetime(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Sizes pass through locals of the Windows types, so nothing is read through
// a pointer of another type; optional outputs stay null when the caller passes
// null.
//
// An optional DWORD in/out argument: a local copy while the call runs.
class DwordArgument {
 public:
  // The caller's value is copied in first because several of these arguments are in/out, such as a
  // size that holds the buffer's capacity on entry.
  explicit DwordArgument(std::uint32_t* target) : target_(target) {
    if (target_ != nullptr) value_ = *target_;
  }
  // Runs when the wrapper function returns, after its Windows call has produced the status, so the
  // caller sees what the call wrote.
  ~DwordArgument() {
    if (target_ != nullptr) *target_ = value_;
  }
  DwordArgument(const DwordArgument&) = delete;
  DwordArgument& operator=(const DwordArgument&) = delete;
  // Null when the caller passed null, so the Windows function sees the optional argument as absent
  // rather than as a pointer to a dummy.
  DWORD* get() { return target_ != nullptr ? &value_ : nullptr; }

 private:
  std::uint32_t* target_;
  DWORD value_ = 0;
};

// An optional FILETIME output.
class FiletimeArgument {
 public:
  // Splits the caller's 64-bit value into the two DWORD halves, the inverse of from_filetime:
  // 0x100000002 gives low 2 and high 1.
  explicit FiletimeArgument(std::uint64_t* target) : target_(target) {
    if (target_ != nullptr) {
      value_.dwLowDateTime = static_cast<DWORD>(*target_);
      value_.dwHighDateTime = static_cast<DWORD>(*target_ >> 32);
    }
  }
  // The halves are joined again only after the Windows call has returned, as in DwordArgument.
  ~FiletimeArgument() {
    if (target_ != nullptr) *target_ = from_filetime(value_);
  }
  FiletimeArgument(const FiletimeArgument&) = delete;
  FiletimeArgument& operator=(const FiletimeArgument&) = delete;
  FILETIME* get() { return target_ != nullptr ? &value_ : nullptr; }

 private:
  std::uint64_t* target_;
  FILETIME value_{};
};

// Stores an opened key through the caller's pointer, which may be null.
RegStatus store_key(LONG status, HKEY opened, RegKey* result) {
  // The handle is stored whether or not the call succeeded; the callers start opened at null, so a
  // failure that leaves it untouched stores a null key. The status is returned unchanged.
  if (result != nullptr) *result = reinterpret_cast<RegKey>(opened);
  return status;
}

}  // namespace

// Each plain wrapper converts the key and returns the ADVAPI32 status as it is.
RegStatus RegCloseKey(RegKey key) { return ::RegCloseKey(to_hkey(key)); }

RegStatus RegConnectRegistryA(const char* machineName, RegKey key, RegKey* result) {
  // A null result is refused before any call, so no remote connection is made that nobody could
  // close.
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  const LONG status = ::RegConnectRegistryA(machineName, to_hkey(key), &opened);
  return store_key(status, opened, result);
}

RegStatus RegCreateKeyExA(RegKey key, const char* subKey, std::uint32_t reserved,
                          const char* keyClass, std::uint32_t options, RegSam access,
                          const void* securityAttributes, RegKey* result,
                          std::uint32_t* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  // disposition is optional; when given, it receives whether the key was created or opened once
  // the call returns.
  DwordArgument created(disposition);
  // The seam passes security attributes as an untyped pointer; null stays null, and the const is
  // cast away only because the Windows signature takes a non-const pointer.
  auto* attributes =
      const_cast<LPSECURITY_ATTRIBUTES>(static_cast<const SECURITY_ATTRIBUTES*>(securityAttributes));
  const LONG status =
      ::RegCreateKeyExA(to_hkey(key), subKey, reserved, const_cast<char*>(keyClass), options,
                        access, attributes, &opened, created.get());
  return store_key(status, opened, result);
}

RegStatus RegDeleteKeyA(RegKey key, const char* subKey) {
  return ::RegDeleteKeyA(to_hkey(key), subKey);
}

RegStatus RegDeleteValueA(RegKey key, const char* valueName) {
  return ::RegDeleteValueA(to_hkey(key), valueName);
}

// The size here goes in by value and nothing comes back through it, so it needs no wrapper.
RegStatus RegEnumKeyA(RegKey key, std::uint32_t index, char* name, std::uint32_t nameSize) {
  return ::RegEnumKeyA(to_hkey(key), index, name, nameSize);
}

RegStatus RegEnumKeyExA(RegKey key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                        std::uint32_t* reserved, char* keyClass, std::uint32_t* classSize,
                        std::uint64_t* lastWriteTime) {
  // Each optional in/out argument gets its own local; all are written back when this function
  // returns, after the status is computed.
  DwordArgument nameLength(nameSize), reservedArgument(reserved), classLength(classSize);
  FiletimeArgument time(lastWriteTime);
  return ::RegEnumKeyExA(to_hkey(key), index, name, nameLength.get(), reservedArgument.get(),
                         keyClass, classLength.get(), time.get());
}

RegStatus RegEnumValueA(RegKey key, std::uint32_t index, char* valueName,
                        std::uint32_t* valueNameSize, std::uint32_t* reserved, RegType* type,
                        std::uint8_t* data, std::uint32_t* dataSize) {
  // The value type goes through the same DWORD wrapper as the sizes; data itself is the caller's
  // buffer, passed directly.
  DwordArgument nameLength(valueNameSize), reservedArgument(reserved), valueType(type),
      dataLength(dataSize);
  return ::RegEnumValueA(to_hkey(key), index, valueName, nameLength.get(), reservedArgument.get(),
                         valueType.get(), data, dataLength.get());
}

RegStatus RegFlushKey(RegKey key) { return ::RegFlushKey(to_hkey(key)); }

RegStatus RegGetKeySecurity(RegKey key, std::uint32_t securityInformation, void* descriptor,
                            std::uint32_t* descriptorSize) {
  DwordArgument size(descriptorSize);
  return ::RegGetKeySecurity(to_hkey(key), securityInformation, descriptor, size.get());
}

RegStatus RegLoadKeyA(RegKey key, const char* subKey, const char* file) {
  return ::RegLoadKeyA(to_hkey(key), subKey, file);
}

RegStatus RegNotifyChangeKeyValue(RegKey key, bool watchSubtree, std::uint32_t filter,
                                  std::uintptr_t event, bool asynchronous) {
  // The bools become TRUE or FALSE, and the event, carried as an integer, is reinterpreted as a
  // HANDLE.
  return ::RegNotifyChangeKeyValue(to_hkey(key), watchSubtree ? TRUE : FALSE, filter,
                                   reinterpret_cast<HANDLE>(event), asynchronous ? TRUE : FALSE);
}

RegStatus RegOpenKeyExA(RegKey key, const char* subKey, std::uint32_t options, RegSam access,
                        RegKey* result) {
  // Like RegConnectRegistryA, a null result is refused before the key is opened.
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  const LONG status = ::RegOpenKeyExA(to_hkey(key), subKey, options, access, &opened);
  return store_key(status, opened, result);
}

RegStatus RegQueryInfoKeyA(RegKey key, char* keyClass, std::uint32_t* classSize,
                           std::uint32_t* reserved, std::uint32_t* subKeys,
                           std::uint32_t* maxSubKeyLength, std::uint32_t* maxClassLength,
                           std::uint32_t* values, std::uint32_t* maxValueNameLength,
                           std::uint32_t* maxValueLength, std::uint32_t* securityDescriptorLength,
                           std::uint64_t* lastWriteTime) {
  // Every one of these outputs may be null; only those the caller passed are filled in.
  DwordArgument classLength(classSize), reservedArgument(reserved), subKeyCount(subKeys),
      maxSubKey(maxSubKeyLength), maxClass(maxClassLength), valueCount(values),
      maxValueName(maxValueNameLength), maxValue(maxValueLength),
      security(securityDescriptorLength);
  FiletimeArgument time(lastWriteTime);
  return ::RegQueryInfoKeyA(to_hkey(key), keyClass, classLength.get(), reservedArgument.get(),
                            subKeyCount.get(), maxSubKey.get(), maxClass.get(), valueCount.get(),
                            maxValueName.get(), maxValue.get(), security.get(), time.get());
}

RegStatus RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* reserved,
                           RegType* type, std::uint8_t* data, std::uint32_t* dataSize) {
  // dataSize holds the capacity of data in bytes on entry and the byte count of the value
  // afterwards.
  DwordArgument reservedArgument(reserved), valueType(type), dataLength(dataSize);
  return ::RegQueryValueExA(to_hkey(key), valueName, reservedArgument.get(), valueType.get(), data,
                            dataLength.get());
}

RegStatus RegReplaceKeyA(RegKey key, const char* subKey, const char* newFile,
                         const char* oldFile) {
  return ::RegReplaceKeyA(to_hkey(key), subKey, newFile, oldFile);
}

RegStatus RegRestoreKeyA(RegKey key, const char* file, std::uint32_t flags) {
  return ::RegRestoreKeyA(to_hkey(key), file, flags);
}

RegStatus RegSaveKeyA(RegKey key, const char* file, const void* securityAttributes) {
  // The same untyped-pointer conversion as in RegCreateKeyExA.
  auto* attributes =
      const_cast<LPSECURITY_ATTRIBUTES>(static_cast<const SECURITY_ATTRIBUTES*>(securityAttributes));
  return ::RegSaveKeyA(to_hkey(key), file, attributes);
}

RegStatus RegSetKeySecurity(RegKey key, std::uint32_t securityInformation, void* descriptor) {
  return ::RegSetKeySecurity(to_hkey(key), securityInformation, descriptor);
}

RegStatus RegSetValueExA(RegKey key, const char* valueName, std::uint32_t reserved, RegType type,
                         const std::uint8_t* data, std::uint32_t dataSize) {
  // Nothing is written back, so type and size go straight to the Windows call.
  return ::RegSetValueExA(to_hkey(key), valueName, reserved, type, data, dataSize);
}

RegStatus RegUnLoadKeyA(RegKey key, const char* subKey) {
  return ::RegUnLoadKeyA(to_hkey(key), subKey);
}

bool GetComputerNameA(char* buffer, std::uint32_t* size) {
  // size holds the buffer's capacity in characters on entry; the Windows BOOL result becomes a
  // bool.
  DwordArgument length(size);
  return ::GetComputerNameA(buffer, length.get()) != FALSE;
}

}  // namespace mendkit::platform
