// A name shared between processes to tell whether a program is running.
#pragma once

#include <string>

namespace mendkit::platform {

// Creates (or opens) the named object and keeps it for the life of this
// process. Returns true when the name already existed, that is when some
// process, this one included, held it before the call; false when this call
// created it or when the object could not be made for another reason.
bool hold_named_mutex(const std::string& name);

}  // namespace mendkit::platform
