// CRegistry: one connection to the registry of a computer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace mendkit {

// An object holds at most one root key and at most one open key below it,
// remembers the system error code of its last operation, and keeps the names
// and counters of the open key. Operations answer true or false;
// GetLastErrorCode tells why one failed. Besides the registry's own codes the
// class sets 87 for a missing (null) name, file name, buffer or descriptor, 6
// for a connection to HKEY_CLASSES_ROOT or HKEY_CURRENT_USER of another
// computer, 8 when a buffer cannot be had, and 1064 when something was thrown
// inside Connect, CreateKey, DeleteKeyTree, EnumValue or OpenKey.
//
// Names are C strings so that "no name" can be told apart from an empty one,
// as the registry tells them apart. The operations are virtual; the typed
// readers and writers and the forwarding overloads reach the registry only
// through QueryValue, SetValue and QueryInfoKey, so a derived class that
// replaces those changes them all. An object is used by one thread at a time
// and closes whatever it holds when it goes.
class CRegistry {
 public:
  CRegistry();
  virtual ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // Closes the open key and the connection; false (and still connected)
  // when the system refuses to close the root key.
  virtual bool Close();
  // Connects to a root key of the local computer (computerName null) or of
  // the named one. A connection already held is closed first.
  virtual bool Connect(platform::RegKey root, const char* computerName = nullptr);
  // Creates the key at path below the root, with any missing parents, or
  // opens it when it exists; the previous open key is closed first.
  virtual bool CreateKey(const char* path, const char* keyClass = nullptr,
                         std::uint32_t options = platform::kRegOptionNonVolatile,
                         platform::RegSam access = platform::kKeyAllAccess,
                         const void* securityAttributes = nullptr,
                         std::uint32_t* disposition = nullptr);
  // Deletes a key and everything below it. A path with a backslash is taken
  // from the root, and its parent is left open; a plain name is taken below
  // the open key.
  virtual bool DeleteKeyTree(const char* path);
  virtual bool DeleteValue(const char* valueName);
  virtual bool EnumKey(std::uint32_t index, std::string& subkeyName, std::string& keyClass);
  // dataSize is the buffer's size in, the data's size out (also when the
  // buffer is too small); data may be null to ask for the size alone.
  virtual bool EnumValue(std::uint32_t index, std::string& valueName, platform::RegType& type,
                         std::uint8_t* data, std::uint32_t& dataSize);
  virtual bool FlushKey();
  virtual bool GetBinaryValue(const char* valueName, std::vector<std::uint8_t>& bytes);
  virtual std::string GetKeyClass() const;
  virtual std::string GetMachineName() const;
  virtual bool GetDwordValue(const char* valueName, std::uint32_t& value);
  virtual std::int32_t GetLastErrorCode() const;
  virtual std::string GetKeyPath() const;
  virtual std::uint32_t GetSubkeyCount() const;
  virtual std::uint32_t GetValueCount() const;
  virtual std::string GetRootKeyName() const;
  virtual bool GetKeySecurity(std::uint32_t securityInformation, void* descriptor,
                              std::uint32_t& descriptorSize);
  // The value's bytes up to the first zero, whatever its type; fails (and
  // empties text) when they do not fit 2047 characters and a zero.
  virtual bool GetStringValue(const char* valueName, std::string& text);
  virtual bool GetMultiStringValue(const char* valueName, std::vector<std::string>& strings);
  virtual bool GetValue(const char* valueName, std::vector<std::string>& strings);
  virtual bool GetValue(const char* valueName, std::string& text);
  virtual bool GetValue(const char* valueName, std::uint32_t& value);
  virtual bool GetValue(const char* valueName, std::vector<std::uint8_t>& bytes);
  // Acts on the root key, not on the open key.
  virtual bool LoadKey(const char* subkeyName, const char* fileName);
  virtual bool NotifyChangeKeyValue(std::uintptr_t event, std::uint32_t filter,
                                    bool watchSubtree, bool asynchronous);
  // Opens the key at path below the root; the previous open key is closed
  // first, whatever follows. The key's counters are then queried, and that
  // query's code is what GetLastErrorCode gives afterwards.
  virtual bool OpenKey(const char* path, platform::RegSam access = platform::kKeyAllAccess);
  virtual bool QueryInfoKey();
  // type and size are written back only on success.
  virtual bool QueryValue(const char* valueName, platform::RegType& type, std::uint8_t* data,
                          std::uint32_t& size);
  virtual bool ReplaceKey(const char* subkeyName, const char* newFile, const char* oldFile);
  virtual bool RestoreKey(const char* fileName, std::uint32_t flags);
  virtual bool SaveKey(const char* fileName, const void* securityAttributes);
  virtual bool SetBinaryValue(const char* valueName, const std::vector<std::uint8_t>& bytes);
  virtual bool SetDwordValue(const char* valueName, std::uint32_t value);
  virtual bool SetKeySecurity(std::uint32_t securityInformation, void* descriptor);
  // A REG_SZ of the text and its terminating zero.
  virtual bool SetStringValue(const char* valueName, const std::string& text);
  // A REG_MULTI_SZ: each string with its zero, then one more zero.
  virtual bool SetMultiStringValue(const char* valueName, const std::vector<std::string>& strings);
  virtual bool SetValue(const char* valueName, platform::RegType type, const std::uint8_t* data,
                        std::uint32_t size);
  virtual bool SetValue(const char* valueName, const std::string& text);
  virtual bool SetValue(const char* valueName, const std::vector<std::string>& strings);
  virtual bool SetValue(const char* valueName, std::uint32_t value);
  virtual bool SetValue(const char* valueName, const std::vector<std::uint8_t>& bytes);
  // Acts on the open key, unlike LoadKey.
  virtual bool UnloadKey(const char* subkeyName);

 private:
  void Reset();
  void CloseOpenKey();
  bool Fail(std::int32_t code);
  bool ConnectRoot(platform::RegKey root, const char* computerName);
  bool OpenKeyAt(const char* path, platform::RegSam access);
  bool CreateKeyAt(const char* path, const char* keyClass, std::uint32_t options,
                   platform::RegSam access, const void* securityAttributes,
                   std::uint32_t* disposition);
  bool DeleteTreeAt(const std::string& path);
  bool EnumValueAt(std::uint32_t index, std::string& valueName, platform::RegType& type,
                   std::uint8_t* data, std::uint32_t& dataSize);
  bool QueryWholeValue(const char* valueName, platform::RegType type,
                       std::vector<std::uint8_t>& bytes);

  platform::RegKey keyHandle_ = 0;
  platform::RegKey rootHandle_ = 0;
  std::int32_t errorCode_ = 0;
  std::string keyClass_;
  std::string machineName_;
  std::string keyPath_;
  std::string rootKeyName_;
  std::uint32_t subkeyCount_ = 0;
  std::uint32_t valueCount_ = 0;
  std::uint32_t maxSubkeyNameLength_ = 0;
  std::uint32_t maxClassLength_ = 0;
  std::uint32_t maxValueNameLength_ = 0;
  std::uint32_t maxValueDataLength_ = 0;
  std::uint32_t securityDescriptorLength_ = 0;
  std::uint64_t lastWriteTime_ = 0;
};

}  // namespace mendkit
