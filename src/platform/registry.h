// The registry as the registry class sees it: the ADVAPI32 functions it
// calls, with their names, shapes and error codes, but without <windows.h>.
#pragma once

#include <cstdint>

#include "platform/system_error.h"

namespace mendkit::platform {

// On Windows each function forwards to the system; on Linux a file-backed
// store below MENDKIT_REGISTRY_DIR stands behind them (see
// platform/posix/registry_store.cpp).
//
// Differences from the Windows types: a key handle is an integer the size of
// a pointer (0 is no key), times are FILETIME values as one 64-bit number,
// booleans are bool, and security attributes, security descriptors and event
// handles are opaque. None of these functions throws.
using RegKey = std::uintptr_t;   // an open key (HKEY); 0 is none
using RegStatus = ErrorCode;     // the system code of the call (LONG); 0 is success
using RegSam = std::uint32_t;    // access rights and view (REGSAM)
using RegType = std::uint32_t;   // type of a value's data (REG_*)

// The predefined keys keep their Windows values, which the system
// sign-extends to the width of a handle.
constexpr RegKey predefined_key(std::uint32_t value) {
  return static_cast<RegKey>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}
inline constexpr RegKey kHkeyClassesRoot = predefined_key(0x80000000);
inline constexpr RegKey kHkeyCurrentUser = predefined_key(0x80000001);
inline constexpr RegKey kHkeyLocalMachine = predefined_key(0x80000002);
inline constexpr RegKey kHkeyUsers = predefined_key(0x80000003);
inline constexpr RegKey kHkeyPerformanceData = predefined_key(0x80000004);
inline constexpr RegKey kHkeyCurrentConfig = predefined_key(0x80000005);
inline constexpr RegKey kHkeyDynData = predefined_key(0x80000006);

inline constexpr RegType kRegNone = 0;
inline constexpr RegType kRegSz = 1;
inline constexpr RegType kRegExpandSz = 2;
inline constexpr RegType kRegBinary = 3;
inline constexpr RegType kRegDword = 4;
inline constexpr RegType kRegMultiSz = 7;
inline constexpr RegType kRegQword = 11;

inline constexpr RegSam kKeyQueryValue = 0x0001;
inline constexpr RegSam kKeySetValue = 0x0002;
inline constexpr RegSam kKeyCreateSubKey = 0x0004;
inline constexpr RegSam kKeyEnumerateSubKeys = 0x0008;
inline constexpr RegSam kKeyNotify = 0x0010;
inline constexpr RegSam kKeyWow64_64Key = 0x0100;
inline constexpr RegSam kKeyWow64_32Key = 0x0200;
inline constexpr RegSam kKeyRead = 0x20019;
inline constexpr RegSam kKeyWrite = 0x20006;
inline constexpr RegSam kKeyAllAccess = 0xF003F;

inline constexpr std::uint32_t kRegOptionNonVolatile = 0;
inline constexpr std::uint32_t kRegCreatedNewKey = 1;
inline constexpr std::uint32_t kRegOpenedExistingKey = 2;

// Longest computer name GetComputerNameA gives, without its terminating zero.
inline constexpr std::uint32_t kMaxComputerNameLength = 15;

RegStatus RegCloseKey(RegKey key);
RegStatus RegConnectRegistryA(const char* machineName, RegKey key, RegKey* result);
RegStatus RegCreateKeyExA(RegKey key, const char* subKey, std::uint32_t reserved,
                          const char* keyClass, std::uint32_t options, RegSam access,
                          const void* securityAttributes, RegKey* result,
                          std::uint32_t* disposition);
RegStatus RegDeleteKeyA(RegKey key, const char* subKey);
RegStatus RegDeleteValueA(RegKey key, const char* valueName);
RegStatus RegEnumKeyA(RegKey key, std::uint32_t index, char* name, std::uint32_t nameSize);
RegStatus RegEnumKeyExA(RegKey key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                        std::uint32_t* reserved, char* keyClass, std::uint32_t* classSize,
                        std::uint64_t* lastWriteTime);
RegStatus RegEnumValueA(RegKey key, std::uint32_t index, char* valueName,
                        std::uint32_t* valueNameSize, std::uint32_t* reserved, RegType* type,
                        std::uint8_t* data, std::uint32_t* dataSize);
RegStatus RegFlushKey(RegKey key);
RegStatus RegGetKeySecurity(RegKey key, std::uint32_t securityInformation, void* descriptor,
                            std::uint32_t* descriptorSize);
RegStatus RegLoadKeyA(RegKey key, const char* subKey, const char* file);
RegStatus RegNotifyChangeKeyValue(RegKey key, bool watchSubtree, std::uint32_t filter,
                                  std::uintptr_t event, bool asynchronous);
RegStatus RegOpenKeyExA(RegKey key, const char* subKey, std::uint32_t options, RegSam access,
                        RegKey* result);
RegStatus RegQueryInfoKeyA(RegKey key, char* keyClass, std::uint32_t* classSize,
                           std::uint32_t* reserved, std::uint32_t* subKeys,
                           std::uint32_t* maxSubKeyLength, std::uint32_t* maxClassLength,
                           std::uint32_t* values, std::uint32_t* maxValueNameLength,
                           std::uint32_t* maxValueLength, std::uint32_t* securityDescriptorLength,
                           std::uint64_t* lastWriteTime);
RegStatus RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* reserved,
                           RegType* type, std::uint8_t* data, std::uint32_t* dataSize);
RegStatus RegReplaceKeyA(RegKey key, const char* subKey, const char* newFile,
                         const char* oldFile);
RegStatus RegRestoreKeyA(RegKey key, const char* file, std::uint32_t flags);
RegStatus RegSaveKeyA(RegKey key, const char* file, const void* securityAttributes);
RegStatus RegSetKeySecurity(RegKey key, std::uint32_t securityInformation, void* descriptor);
RegStatus RegSetValueExA(RegKey key, const char* valueName, std::uint32_t reserved, RegType type,
                         const std::uint8_t* data, std::uint32_t dataSize);
RegStatus RegUnLoadKeyA(RegKey key, const char* subKey);

// The local computer's name; on success *size is its length, on failure the
// buffer size it needs.
bool GetComputerNameA(char* buffer, std::uint32_t* size);

}  // namespace mendkit::platform
