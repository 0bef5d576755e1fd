// A helper program started by a test, talked to through its standard input
// and output, and ended (by closing its input) when the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mendkit::test {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  // The next line the child wrote, without its line end; empty at its end.
  std::string read_line();
  // Closes the child's input and waits for it to end; returns its exit code.
  int finish();

 private:
  bool started_ = false;
  bool finished_ = false;
  int exitCode_ = -1;
  std::intptr_t process_ = -1;
  std::intptr_t toChild_ = -1;
  std::intptr_t fromChild_ = -1;
};

// A helper program that sits beside the running test program.
std::string helper_program(const std::string& name);

}  // namespace mendkit::test
