// A registry and a Program Files folder that belong to one test: the record
// and the default installation folder the program looks for are the test's
// own (on Windows, keys the test makes in the real registry are removed).
#pragma once

#include "support/environment.h"
#include "support/temp_dir.h"
#include "unit/records/registry_scratch.h"

namespace mendkit::test {

struct IsolatedMachine {
  RegistryScratch scratch;
  TempDir programFiles;
#ifndef _WIN32
  EnvironmentOverride programFilesVariable{"MENDKIT_PROGRAM_FILES", programFiles.path().string()};
#endif
};

}  // namespace mendkit::test
