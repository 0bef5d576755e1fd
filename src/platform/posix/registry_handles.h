// The keys this process has open in the Linux registry store, by handle: the
// stand-in for the system's handle table.
#pragma once

#include <optional>

#include "platform/posix/registry_store.h"
#include "platform/registry.h"

namespace mendkit::platform::store {

struct OpenedKey {
  KeyPath key;
  RegSam access = 0;  // the rights asked for, view flags removed
};

// The open key behind a handle; none for a handle that is not open.
std::optional<OpenedKey> find_handle(RegKey handle);
// The predefined root keys are always open, with every right.
bool is_predefined(RegKey handle);
// A new handle for a key; handles are never reused within a process.
RegKey add_handle(OpenedKey opened);
// Closes a handle; false when it was not open. Closing a root key does
// nothing and succeeds.
bool remove_handle(RegKey handle);

}  // namespace mendkit::platform::store
