// Sets an environment variable for the life of the object, then restores it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace mendkit::test {

class EnvironmentOverride {
 public:
  EnvironmentOverride(std::string name, const std::string& value) : name_(std::move(name)) {
    // Only a variable that exists is remembered; an unset one leaves previous_ empty.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    set(value);
  }
  // Without a previous value, setting an empty string removes the variable: unsetenv on POSIX, and
  // _putenv_s with an empty value on Windows.
  ~EnvironmentOverride() { previous_ ? set(*previous_) : set(""); }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  void set(const std::string& value) {
#ifdef _WIN32
    _putenv_s(name_.c_str(), value.c_str());
#else
    if (value.empty()) {
      ::unsetenv(name_.c_str());
    } else {
      ::setenv(name_.c_str(), value.c_str(), 1);
    }
#endif
  }

  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace mendkit::test
