// A test fixture that works below a registry key of its own (see
// RegistryScratch): the store on Linux, the real registry under Windows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "records/registry.h"
#include "unit/records/registry_scratch.h"

namespace mendkit::test {

class ScratchKeyTest : public ::testing::Test {
 protected:
  // Connects to HKEY_CURRENT_USER and creates (or opens) the test's key, or
  // a path below it, leaving it open.
  void open(CRegistry& registry, const std::string& below = {}) {
    ASSERT_TRUE(registry.Connect(platform::kHkeyCurrentUser));
    ASSERT_TRUE(registry.CreateKey(path(below).c_str())) << registry.GetLastErrorCode();
  }
  std::string path(const std::string& below = {}) const {
    return below.empty() ? scratch_.key_path() : scratch_.key_path() + "\\" + below;
  }

  RegistryScratch scratch_;
};

}  // namespace mendkit::test
