// CRegistry's operations on top of the platform registry layer, keeping each
// call's status as the last error code.
#include "records/registry.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "platform/system_error.h"

namespace mendkit {

namespace {

using platform::RegKey;
using platform::RegSam;
using platform::RegStatus;
using platform::RegType;

// The registry speaks the system's error codes, held signed.
constexpr std::int32_t status_of(platform::ErrorCode code) {
  return static_cast<std::int32_t>(code);
}

// Codes this class stores itself, beside those the registry calls return.
constexpr std::int32_t kInvalidHandle = status_of(platform::error::kInvalidHandle);
constexpr std::int32_t kNotEnoughMemory = status_of(platform::error::kNotEnoughMemory);
constexpr std::int32_t kInvalidParameter = status_of(platform::error::kInvalidParameter);
constexpr std::int32_t kMoreData = status_of(platform::error::kMoreData);
constexpr std::int32_t kExceptionInService = status_of(platform::error::kExceptionInService);

// Buffers for names, class texts and string values: 2048 bytes, offered to
// the registry as 2047 where a name must leave room for its zero.
constexpr std::size_t kTextBufferSize = 2048;
// The size offered for names and class texts: one byte short of the 2048-byte buffer, so their
// closing zero always fits.
constexpr std::uint32_t kNameLimit = 2047;
// The subkey name buffer of the recursive delete.
constexpr std::size_t kDeleteNameBufferSize = 260;
constexpr std::uint32_t kComputerNameBufferSize = 260;

// Runs an operation; anything thrown inside it ends it with 1064.
template <typename Body>
bool guarded(std::int32_t& errorCode, Body&& body) {
  // Only the operations routed through here turn a thrown exception into a failed result; the
  // other members let it propagate.
  try {
    return body();
  } catch (...) {
    errorCode = kExceptionInService;
    return false;
  }
}

// Linear look-up of the name stored as rootKeyName_ on connect; any handle outside the table gives
// "Unknown".
const char* root_key_name(RegKey root) {
  struct Root {
    RegKey handle;
    const char* name;
  };
  static constexpr std::array<Root, 7> kRoots = {{
      {platform::kHkeyClassesRoot, "HKEY_CLASSES_ROOT"},
      {platform::kHkeyCurrentUser, "HKEY_CURRENT_USER"},
      {platform::kHkeyLocalMachine, "HKEY_LOCAL_MACHINE"},
      {platform::kHkeyUsers, "HKEY_USERS"},
      {platform::kHkeyPerformanceData, "HKEY_PERFORMANCE_DATA"},
      {platform::kHkeyCurrentConfig, "HKEY_CURRENT_CONFIG"},
      {platform::kHkeyDynData, "HKEY_DYN_DATA"},
  }};
  for (const auto& known : kRoots) {
    if (known.handle == root) return known.name;
  }
  return "Unknown";
}

// Used when Connect gets no computer name; a failed lookup leaves the machine name empty instead
// of failing the connection.
std::string local_computer_name() {
  std::array<char, kComputerNameBufferSize> name{};
  std::uint32_t size = kComputerNameBufferSize;
  if (!platform::GetComputerNameA(name.data(), &size)) return {};
  // The min keeps the copy inside the 260-byte array whatever size comes back.
  return std::string(name.data(), std::min<std::size_t>(size, name.size()));
}

// A key handle closed when the object goes.
class ScopedKey {
 public:
  // Starts with no key; get() stays 0 until a call writes a handle through out(), and only a
  // non-zero handle is closed.
  ScopedKey() = default;
  ~ScopedKey() {
    if (key_ != 0) platform::RegCloseKey(key_);
  }
  // Copies are barred so each handle has one owner and is closed once.
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  RegKey* out() { return &key_; }
  RegKey get() const { return key_; }

 private:
  RegKey key_ = 0;
};

// Deletes the key `name` below `parent` and everything below it, deepest
// first. The first subkey is asked for each time, because each pass removes
// it; a subkey that cannot be removed ends the walk with its code, where
// asking again would only find it again, for ever.
RegStatus DeleteKeyRecursive(RegKey parent, const char* name) {
  ScopedKey key;
  // Opened with all access, since its subkeys are enumerated and deleted through this handle; a
  // failed open returns its status unchanged.
  RegStatus status = platform::RegOpenKeyExA(parent, name, 0, platform::kKeyAllAccess, key.out());
  if (status != 0) return status;
  std::array<char, kDeleteNameBufferSize> subkey{};
  // Index 0 on every pass; any non-zero answer, the end of the subkeys included, ends the loop,
  // and the key itself is then deleted.
  while (platform::RegEnumKeyA(key.get(), 0, subkey.data(), kDeleteNameBufferSize) == 0) {
    status = DeleteKeyRecursive(key.get(), subkey.data());
    if (status != 0) return status;
  }
  // Deleted by name through the parent; the ScopedKey still holds its own handle to the key until
  // the function returns.
  return platform::RegDeleteKeyA(parent, name);
}

// The text of a string value read into a buffer of kTextBufferSize bytes:
// its bytes up to the first zero, or none when the bytes fill the buffer
// without one.
bool text_of(const std::array<char, kTextBufferSize>& buffer, std::uint32_t size,
             std::string& text) {
  // The reported size is clamped to the buffer, so a size above 2048 cannot carry the search past
  // it.
  const auto end = buffer.begin() + std::min<std::size_t>(size, buffer.size());
  const auto zero = std::find(buffer.begin(), end, '\0');
  // Example: a stored "9.0.4" read with size 6 stops at its zero and gives the five characters.
  if (zero == buffer.end()) return false;
  text.assign(buffer.begin(), zero);
  return true;
}

// The zero-terminated strings of REG_MULTI_SZ data, up to the first empty
// one; a last string without its zero ends at the end of the data.
std::vector<std::string> strings_of(const std::vector<std::uint8_t>& data) {
  std::vector<std::string> strings;
  // Example: bytes a 0 b c 0 0 give {"a", "bc"}, while a 0 0 b 0 gives only {"a"}, because the
  // empty string ends the list.
  const char* next = reinterpret_cast<const char*>(data.data());
  const char* end = next + data.size();
  while (next < end && *next != '\0') {
    const char* stop = std::find(next, end, '\0');
    strings.emplace_back(next, stop);
    // Steps past the zero when there is one; for a last string without one, next becomes end and
    // the loop stops.
    next = stop + (stop < end ? 1 : 0);
  }
  return strings;
}

// Builds what strings_of reads: {"a", "bc"} gives a 0 b c 0 0, six bytes, and an empty list gives
// a single zero byte.
std::vector<std::uint8_t> multi_string_data(const std::vector<std::string>& strings) {
  std::vector<std::uint8_t> data;
  for (const auto& text : strings) {
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
  }
  data.push_back(0);
  return data;
}

}  // namespace

// Reset sets both handles to 0, the value every check for a connection or an open key tests
// against.
CRegistry::CRegistry() { Reset(); }

CRegistry::~CRegistry() {
  // Close comes first, because Reset only forgets the handles and releases nothing.
  if (rootHandle_ != 0) Close();
  Reset();
}

// Clears state without closing anything; callers release the handles beforehand, as Close and the
// destructor do.
void CRegistry::Reset() {
  keyHandle_ = 0;
  rootHandle_ = 0;
  errorCode_ = 0;
  keyClass_.clear();
  machineName_.clear();
  keyPath_.clear();
  rootKeyName_.clear();
  subkeyCount_ = valueCount_ = maxSubkeyNameLength_ = maxClassLength_ = 0;
  maxValueNameLength_ = maxValueDataLength_ = securityDescriptorLength_ = 0;
  lastWriteTime_ = 0;
}

// keyHandle_ is zeroed even when nothing was open, so later calls see no open key.
void CRegistry::CloseOpenKey() {
  if (keyHandle_ != 0) platform::RegCloseKey(keyHandle_);
  keyHandle_ = 0;
}

// Lets a check store its code and return false in one statement.
bool CRegistry::Fail(std::int32_t code) {
  errorCode_ = code;
  return false;
}

bool CRegistry::Close() {
  CloseOpenKey();
  // With no connection, closing the open key alone counts as success.
  if (rootHandle_ == 0) return true;
  errorCode_ = platform::RegCloseKey(rootHandle_);
  // A failed root close keeps every field, the root handle included, and the stored code says why.
  if (errorCode_ != 0) return false;
  Reset();
  return true;
}

bool CRegistry::Connect(RegKey root, const char* computerName) {
  return guarded(errorCode_, [&] { return ConnectRoot(root, computerName); });
}

bool CRegistry::ConnectRoot(RegKey root, const char* computerName) {
  if (rootHandle_ != 0) Close();  // a second connection would leak the first
  // HKEY_CLASSES_ROOT and HKEY_CURRENT_USER are used as they are, on this machine only; every
  // other root goes through RegConnectRegistryA, which treats a null computer name as this
  // machine.
  if (root != platform::kHkeyClassesRoot && root != platform::kHkeyCurrentUser) {
    RegKey connected = 0;
    errorCode_ = platform::RegConnectRegistryA(computerName, root, &connected);
    if (errorCode_ == 0) rootHandle_ = connected;
  } else if (computerName == nullptr) {
    rootHandle_ = root;
    errorCode_ = 0;
  } else {
    // A remote HKEY_CLASSES_ROOT or HKEY_CURRENT_USER is refused with the invalid-handle code.
    errorCode_ = kInvalidHandle;
  }
  if (errorCode_ != 0) return false;
  // The names are recorded only on success: the computer name given, else this machine's.
  machineName_ = computerName != nullptr ? computerName : local_computer_name();
  rootKeyName_ = root_key_name(root);
  return true;
}

bool CRegistry::CreateKey(const char* path, const char* keyClass, std::uint32_t options,
                          RegSam access, const void* securityAttributes,
                          std::uint32_t* disposition) {
  return guarded(errorCode_, [&] {
    return CreateKeyAt(path, keyClass, options, access, securityAttributes, disposition);
  });
}

bool CRegistry::CreateKeyAt(const char* path, const char* keyClass, std::uint32_t options,
                            RegSam access, const void* securityAttributes,
                            std::uint32_t* disposition) {
  // Checked inside the guard, so the refusal is stored like any other code.
  if (path == nullptr) return Fail(kInvalidParameter);
  // The previous key is closed before the create, so a failed create leaves no key open.
  CloseOpenKey();
  RegKey created = 0;
  std::uint32_t createdOrOpened = 0;
  // A null class is passed as an empty text; the key is made or opened below rootHandle_ and
  // becomes the object's open key.
  errorCode_ = platform::RegCreateKeyExA(rootHandle_, path, 0, keyClass != nullptr ? keyClass : "",
                                         options, access, securityAttributes, &created,
                                         &createdOrOpened);
  if (errorCode_ != 0) return false;
  keyHandle_ = created;
  // disposition tells whether the key was created or an existing one opened, and is written only
  // on success.
  if (disposition != nullptr) *disposition = createdOrOpened;
  keyPath_ = path;
  return true;
}

bool CRegistry::DeleteKeyTree(const char* path) {
  // Refused before the guard, so the invalid-parameter code is stored directly.
  if (path == nullptr) return Fail(kInvalidParameter);
  return guarded(errorCode_, [&] { return DeleteTreeAt(path); });
}

bool CRegistry::DeleteTreeAt(const std::string& path) {
  // Example: "A\B\C" opens "A\B" below the root and deletes C with all below it; a path without a
  // backslash is deleted below the key already open.
  const std::size_t cut = path.rfind('\\');
  if (cut == std::string::npos) {
    errorCode_ = DeleteKeyRecursive(keyHandle_, path.c_str());
    return errorCode_ == 0;
  }
  // keyPath_ is put back when the parent cannot be opened; the previous open key is closed either
  // way.
  const std::string remembered = keyPath_;
  if (!OpenKey(path.substr(0, cut).c_str(), platform::kKeyAllAccess)) {
    keyPath_ = remembered;
    return false;
  }
  // On success the parent stays the object's open key, and keyPath_ names it.
  errorCode_ = DeleteKeyRecursive(keyHandle_, path.substr(cut + 1).c_str());
  return errorCode_ == 0;
}

bool CRegistry::DeleteValue(const char* valueName) {
  errorCode_ = platform::RegDeleteValueA(keyHandle_, valueName);
  return errorCode_ == 0;
}

bool CRegistry::EnumKey(std::uint32_t index, std::string& subkeyName, std::string& keyClass) {
  std::array<char, kTextBufferSize> name{}, nameClass{};
  // In/out sizes: each starts one byte short of its buffer, and the registry writes back the
  // length it used.
  std::uint32_t nameSize = kNameLimit, classSize = kNameLimit;
  // The subkey's last write time is written straight into lastWriteTime_.
  errorCode_ = platform::RegEnumKeyExA(keyHandle_, index, name.data(), &nameSize, nullptr,
                                       nameClass.data(), &classSize, &lastWriteTime_);
  if (errorCode_ != 0) return false;
  // The buffers are zero-filled, so data() always reads as a zero-ended text.
  subkeyName = name.data();
  keyClass = nameClass.data();
  return true;
}

bool CRegistry::EnumValue(std::uint32_t index, std::string& valueName, RegType& type,
                          std::uint8_t* data, std::uint32_t& dataSize) {
  return guarded(errorCode_, [&] { return EnumValueAt(index, valueName, type, data, dataSize); });
}

bool CRegistry::EnumValueAt(std::uint32_t index, std::string& valueName, RegType& type,
                            std::uint8_t* data, std::uint32_t& dataSize) {
  std::array<char, kTextBufferSize> name{};
  // The whole 2048 bytes are offered here, unlike EnumKey; a name that fills them has no zero, and
  // the assign below then stops at the buffer's end.
  std::uint32_t nameSize = kTextBufferSize;
  // type goes in and is overwritten only on success; dataSize is in/out, the data buffer's size in
  // and the value's size out.
  RegType valueType = type;
  errorCode_ = platform::RegEnumValueA(keyHandle_, index, name.data(), &nameSize, nullptr,
                                       &valueType, data, &dataSize);
  if (errorCode_ != 0) return false;
  valueName.assign(name.begin(), std::find(name.begin(), name.end(), '\0'));
  type = valueType;
  return true;
}

bool CRegistry::FlushKey() {
  errorCode_ = platform::RegFlushKey(keyHandle_);
  return errorCode_ == 0;
}

// Reads a whole value into a buffer as large as the key's largest value.
bool CRegistry::QueryWholeValue(const char* valueName, RegType type,
                                std::vector<std::uint8_t>& bytes) {
  // Refreshes the cached key information, maxValueDataLength_ among it, from the open key; a
  // failure there ends the read with its code.
  if (!QueryInfoKey()) return false;
  std::vector<std::uint8_t> buffer;
  try {
    // At least one byte, so the registry is always given a buffer to fill.
    buffer.resize(std::max<std::uint32_t>(maxValueDataLength_, 1));
  } catch (const std::bad_alloc&) {
    return Fail(kNotEnoughMemory);
  }
  // Example: with the key's largest value at 40 bytes and the asked one at 12, a 40-byte buffer is
  // read and then cut to 12.
  std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
  if (!QueryValue(valueName, type, buffer.data(), size)) return false;
  buffer.resize(std::min<std::size_t>(size, buffer.size()));
  bytes = std::move(buffer);
  return true;
}

bool CRegistry::GetBinaryValue(const char* valueName, std::vector<std::uint8_t>& bytes) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  std::vector<std::uint8_t> data;
  // Only a successful read replaces the caller's vector; on failure it stays as it was.
  if (!QueryWholeValue(valueName, platform::kRegBinary, data)) return false;
  bytes = std::move(data);
  return true;
}

std::string CRegistry::GetKeyClass() const { return keyClass_; }

std::string CRegistry::GetMachineName() const { return machineName_; }

bool CRegistry::GetDwordValue(const char* valueName, std::uint32_t& value) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  // Zero-filled, so shorter data reads as a smaller number, never as
  // whatever the caller's variable held.
  std::array<std::uint8_t, 4> bytes{};
  RegType type = platform::kRegDword;
  std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  if (!QueryValue(valueName, type, bytes.data(), size)) return false;
  // The bytes are assembled little-endian: 10 27 00 00 gives 10000.
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

// The status of the last call that stored one; a successful call stores 0, and the getters leave
// it alone.
std::int32_t CRegistry::GetLastErrorCode() const { return errorCode_; }

std::string CRegistry::GetKeyPath() const { return keyPath_; }

// Counts and lengths come from the last successful QueryInfoKey, which OpenKey runs and CreateKey
// does not.
std::uint32_t CRegistry::GetSubkeyCount() const { return subkeyCount_; }

std::uint32_t CRegistry::GetValueCount() const { return valueCount_; }

std::string CRegistry::GetRootKeyName() const { return rootKeyName_; }

bool CRegistry::GetKeySecurity(std::uint32_t securityInformation, void* descriptor,
                               std::uint32_t& descriptorSize) {
  // descriptorSize is in/out: the buffer's size in, the descriptor's size out.
  if (descriptor == nullptr) return Fail(kInvalidParameter);
  errorCode_ =
      platform::RegGetKeySecurity(keyHandle_, securityInformation, descriptor, &descriptorSize);
  return errorCode_ == 0;
}

bool CRegistry::GetStringValue(const char* valueName, std::string& text) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  std::array<char, kTextBufferSize> buffer{};
  // The full 2048 bytes are offered, and text_of then requires a zero inside them.
  std::uint32_t size = kTextBufferSize;
  RegType type = platform::kRegSz;
  const bool read = QueryValue(valueName, type, reinterpret_cast<std::uint8_t*>(buffer.data()),
                               size);
  // Example: a stored "9.0.4" comes back with size 6 and gives the text 9.0.4.
  if (read && text_of(buffer, size, text)) return true;
  // Data that fills the whole buffer leaves no room for the zero: it does
  // not fit, just as longer data does not.
  if (read) errorCode_ = kMoreData;
  // Any failure leaves text empty, while the other getters leave their output untouched.
  text.clear();
  return false;
}

bool CRegistry::GetMultiStringValue(const char* valueName, std::vector<std::string>& strings) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  std::vector<std::uint8_t> data;
  if (!QueryWholeValue(valueName, platform::kRegMultiSz, data)) return false;
  // Data whose first string is empty yields an empty vector, still reported as success.
  strings = strings_of(data);
  return true;
}

// The GetValue overloads pick the reader by the output's type and pass the name through.
bool CRegistry::GetValue(const char* valueName, std::vector<std::string>& strings) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  return GetMultiStringValue(valueName, strings);
}

bool CRegistry::GetValue(const char* valueName, std::string& text) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  return GetStringValue(valueName, text);
}

bool CRegistry::GetValue(const char* valueName, std::uint32_t& value) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  return GetDwordValue(valueName, value);
}

bool CRegistry::GetValue(const char* valueName, std::vector<std::uint8_t>& bytes) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  return GetBinaryValue(valueName, bytes);
}

bool CRegistry::LoadKey(const char* subkeyName, const char* fileName) {
  if (subkeyName == nullptr || fileName == nullptr) return Fail(kInvalidParameter);
  // Loads below the connected root, not below the open key.
  errorCode_ = platform::RegLoadKeyA(rootHandle_, subkeyName, fileName);
  return errorCode_ == 0;
}

bool CRegistry::NotifyChangeKeyValue(std::uintptr_t event, std::uint32_t filter,
                                     bool watchSubtree, bool asynchronous) {
  // The arguments reach the registry in its own order: key, subtree, filter, event, asynchronous.
  errorCode_ =
      platform::RegNotifyChangeKeyValue(keyHandle_, watchSubtree, filter, event, asynchronous);
  return errorCode_ == 0;
}

bool CRegistry::OpenKey(const char* path, RegSam access) {
  return guarded(errorCode_, [&] { return OpenKeyAt(path, access); });
}

bool CRegistry::OpenKeyAt(const char* path, RegSam access) {
  // The previous key is closed first, so a failed open leaves no key open, with keyPath_ still
  // naming the old one.
  CloseOpenKey();
  RegKey opened = 0;
  errorCode_ = platform::RegOpenKeyExA(rootHandle_, path, 0, access, &opened);
  if (errorCode_ != 0) return false;
  keyHandle_ = opened;
  QueryInfoKey();  // its code stays, but does not change the outcome
  // A null path is recorded as an empty key path.
  keyPath_ = path != nullptr ? path : "";
  return true;
}

bool CRegistry::QueryInfoKey() {
  std::array<char, kTextBufferSize> keyClass{};
  // One byte short of the buffer, so the class text keeps its zero.
  std::uint32_t classSize = kNameLimit;
  std::uint32_t subkeys = 0, maxSubkeyName = 0, maxClass = 0, values = 0, maxValueName = 0,
                maxValueData = 0, securityLength = 0;
  std::uint64_t written = 0;
  errorCode_ = platform::RegQueryInfoKeyA(keyHandle_, keyClass.data(), &classSize, nullptr,
                                          &subkeys, &maxSubkeyName, &maxClass, &values,
                                          &maxValueName, &maxValueData, &securityLength, &written);
  // On failure the cached counts and lengths keep the values of the last success.
  if (errorCode_ != 0) return false;
  keyClass_ = keyClass.data();
  subkeyCount_ = subkeys;
  maxSubkeyNameLength_ = maxSubkeyName;
  maxClassLength_ = maxClass;
  valueCount_ = values;
  maxValueNameLength_ = maxValueName;
  maxValueDataLength_ = maxValueData;
  securityDescriptorLength_ = securityLength;
  lastWriteTime_ = written;
  return true;
}

bool CRegistry::QueryValue(const char* valueName, RegType& type, std::uint8_t* data,
                           std::uint32_t& size) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  // Copies let the caller's type and size change only when the query succeeds.
  RegType valueType = type;
  std::uint32_t valueSize = size;
  errorCode_ =
      platform::RegQueryValueExA(keyHandle_, valueName, nullptr, &valueType, data, &valueSize);
  if (errorCode_ != 0) return false;
  type = valueType;
  size = valueSize;
  return true;
}

bool CRegistry::ReplaceKey(const char* subkeyName, const char* newFile, const char* oldFile) {
  if (subkeyName == nullptr || newFile == nullptr || oldFile == nullptr) {
    return Fail(kInvalidParameter);
  }
  // ReplaceKey, RestoreKey and SaveKey all act on the open key, keyHandle_.
  errorCode_ = platform::RegReplaceKeyA(keyHandle_, subkeyName, newFile, oldFile);
  return errorCode_ == 0;
}

bool CRegistry::RestoreKey(const char* fileName, std::uint32_t flags) {
  if (fileName == nullptr) return Fail(kInvalidParameter);
  errorCode_ = platform::RegRestoreKeyA(keyHandle_, fileName, flags);
  return errorCode_ == 0;
}

bool CRegistry::SaveKey(const char* fileName, const void* securityAttributes) {
  if (fileName == nullptr) return Fail(kInvalidParameter);
  errorCode_ = platform::RegSaveKeyA(keyHandle_, fileName, securityAttributes);
  return errorCode_ == 0;
}

bool CRegistry::SetBinaryValue(const char* valueName, const std::vector<std::uint8_t>& bytes) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  // An empty array still passes a buffer: no data is not the same as null data.
  static constexpr std::uint8_t kNothing = 0;
  // SetValue refuses a null pointer, and an empty vector's data() may be null; kNothing gives a
  // real address while the size stays 0.
  const std::uint8_t* data = bytes.empty() ? &kNothing : bytes.data();
  return SetValue(valueName, platform::kRegBinary, data, static_cast<std::uint32_t>(bytes.size()));
}

bool CRegistry::SetDwordValue(const char* valueName, std::uint32_t value) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  // Stored little-endian, as GetDwordValue reads it back: 10000 becomes 10 27 00 00.
  const std::array<std::uint8_t, 4> bytes = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return SetValue(valueName, platform::kRegDword, bytes.data(), 4);
}

bool CRegistry::SetKeySecurity(std::uint32_t securityInformation, void* descriptor) {
  if (descriptor == nullptr) return Fail(kInvalidParameter);
  errorCode_ = platform::RegSetKeySecurity(keyHandle_, securityInformation, descriptor);
  return errorCode_ == 0;
}

bool CRegistry::SetStringValue(const char* valueName, const std::string& text) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  // The size counts the closing zero: "9.0.4" is written as 6 bytes.
  return SetValue(valueName, platform::kRegSz, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                  static_cast<std::uint32_t>(text.size() + 1));
}

bool CRegistry::SetMultiStringValue(const char* valueName,
                                    const std::vector<std::string>& strings) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  std::vector<std::uint8_t> data;
  try {
    // Only the build is guarded; bad_alloc there becomes the not-enough-memory code.
    data = multi_string_data(strings);
  } catch (const std::bad_alloc&) {
    return Fail(kNotEnoughMemory);
  }
  return SetValue(valueName, platform::kRegMultiSz, data.data(),
                  static_cast<std::uint32_t>(data.size()));
}

bool CRegistry::SetValue(const char* valueName, RegType type, const std::uint8_t* data,
                         std::uint32_t size) {
  // Every typed setter ends here, and the value is written to the open key.
  if (valueName == nullptr || data == nullptr) return Fail(kInvalidParameter);
  errorCode_ = platform::RegSetValueExA(keyHandle_, valueName, 0, type, data, size);
  return errorCode_ == 0;
}

// The SetValue overloads mirror GetValue, choosing the writer by the argument's type.
bool CRegistry::SetValue(const char* valueName, const std::string& text) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  return SetStringValue(valueName, text);
}

bool CRegistry::SetValue(const char* valueName, const std::vector<std::string>& strings) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  return SetMultiStringValue(valueName, strings);
}

bool CRegistry::SetValue(const char* valueName, std::uint32_t value) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  return SetDwordValue(valueName, value);
}

bool CRegistry::SetValue(const char* valueName, const std::vector<std::uint8_t>& bytes) {
  if (valueName == nullptr) return Fail(kInvalidParameter);
  return SetBinaryValue(valueName, bytes);
}

bool CRegistry::UnloadKey(const char* subkeyName) {
  if (subkeyName == nullptr) return Fail(kInvalidParameter);
  // Unloads below the open key, while LoadKey works on the connected root.
  errorCode_ = platform::RegUnLoadKeyA(keyHandle_, subkeyName);
  return errorCode_ == 0;
}

}  // namespace mendkit
