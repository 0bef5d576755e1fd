// The PE fixtures of the version tests, built with the MinGW resource
// compiler into fixtures/version/pe32 and fixtures/version/pe32plus beside
// the test program.
#pragma once

#include <string>

namespace mendkit::test {

enum class ImageKind { pe32, pe32plus };

// The folder of the fixtures of one kind, in the platform's path form.
std::string version_fixture_folder(ImageKind kind);

// The full path of a fixture; name is given without ".exe".
std::string version_fixture(ImageKind kind, const std::string& name);

// "pe32" or "pe32plus", for test names.
std::string image_kind_name(ImageKind kind);

// Sets the locale environment for the life of the object and puts the old
// one back afterwards (Linux, where it decides the thread language). On
// Windows it changes nothing.
class ScopedLocale {
 public:
  explicit ScopedLocale(const std::string& lcAll, const std::string& lcMessages = {},
                        const std::string& lang = {});
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  Saved saved_[3];
};

}  // namespace mendkit::test
