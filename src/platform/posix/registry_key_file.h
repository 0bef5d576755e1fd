// One registry key as the Linux store keeps it in its file, and the file's
// byte format (described in registry_key_file.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace mendkit::platform::store {

struct StoredValue {
  std::string name;  // spelled as when it was first written
  RegType type = kRegNone;
  std::string data;  // the exact bytes
};

struct KeyRecord {
  std::string name;  // the key's own name, spelled as when it was created
  std::string keyClass;
  std::uint64_t lastWriteTime = 0;  // FILETIME: 100 ns units since 1601
  std::vector<StoredValue> values;  // in the order they were first written

  // The value of that name, compared without regard to case; null if none.
  StoredValue* find_value(std::string_view valueName);
  const StoredValue* find_value(std::string_view valueName) const;
};

std::string encode_key_record(const KeyRecord& record);

// False when the bytes are not one whole, intact key file.
bool decode_key_record(std::string_view bytes, KeyRecord& record);

}  // namespace mendkit::platform::store
