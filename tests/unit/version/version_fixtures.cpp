/*
 * Finds the PE version fixtures next to the running test program and changes the locale
 * environment for a while. Fixture paths start from the folder of the program's own executable, so
 * the tests work wherever the build tree lies. ScopedLocale saves LC_ALL, LC_MESSAGES and LANG in
 * its constructor before it replaces them, and puts them back in its destructor. On Windows
 * neither step changes anything.
 */
#include "unit/version/version_fixtures.h"

#include <cstdlib>

#include "platform/process.h"

namespace mendkit::test {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Kept in the same order as the ScopedLocale constructor's arguments, which are matched to them by
// index.
constexpr const char* kLocaleVariables[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// On POSIX a false set removes the variable instead of setting it to an empty text.
void set_variable(const char* name, bool set, const std::string& value) {
#ifndef _WIN32
  if (set) {
    ::setenv(name, value.c_str(), 1);
  } else {
    ::unsetenv(name);
  }
#else
  (void)name;
  (void)set;
  (void)value;
#endif
}

}  // namespace

std::string image_kind_name(ImageKind kind) {
  return kind == ImageKind::pe32 ? "pe32" : "pe32plus";
}

// The path is cut at the last slash or backslash, and "." is used when there is none. For example,
// "/b/tests/unit" gives "/b/tests/fixtures/version/pe32".
std::string version_fixture_folder(ImageKind kind) {
  const std::string own = platform::own_executable_path();
  const auto cut = own.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string(".") : own.substr(0, cut);
  return folder + kSeparator + "fixtures" + kSeparator + "version" + kSeparator +
         image_kind_name(kind);
}

std::string version_fixture(ImageKind kind, const std::string& name) {
  return version_fixture_folder(kind) + kSeparator + name + ".exe";
}

ScopedLocale::ScopedLocale(const std::string& lcAll, const std::string& lcMessages,
                           const std::string& lang) {
  const std::string* wanted[3] = {&lcAll, &lcMessages, &lang};
  for (int i = 0; i < 3; ++i) {
    const char* old = std::getenv(kLocaleVariables[i]);
    // Whether the variable existed is recorded so that the destructor can remove it again rather
    // than leave it set to an empty text.
    saved_[i] = {kLocaleVariables[i], old != nullptr, old != nullptr ? old : ""};
    // An empty wanted value removes the variable.
    set_variable(kLocaleVariables[i], !wanted[i]->empty(), *wanted[i]);
  }
}

ScopedLocale::~ScopedLocale() {
  for (const Saved& saved : saved_) set_variable(saved.name, saved.set, saved.value);
}

}  // namespace mendkit::test
