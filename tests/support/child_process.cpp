/*
 * Starts a helper program with one pipe feeding its standard input and one carrying its standard
 * output back. It uses CreatePipe and CreateProcessA on Windows, and pipe, fork and execv
 * elsewhere. If a pipe or the start fails, started_ stays false. read_line reads one byte at a
 * time until a newline or the pipe's end. finish closes the child's input before waiting, so a
 * helper that reads to end of input can stop. The destructor calls finish, then closes whatever
 * handles remain.
 */
#include "support/child_process.h"

#include "platform/process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mendkit::test {

// Keeps everything up to and including the last slash or backslash of the running program's path,
// so /bin/t/unit gives /bin/t/name, plus .exe on Windows. With no separator, the name stands
// alone.
std::string helper_program(const std::string& name) {
  std::string own = platform::own_executable_path();
  const auto cut = own.find_last_of("/\\");
  std::string folder = cut == std::string::npos ? std::string() : own.substr(0, cut + 1);
#ifdef _WIN32
  return folder + name + ".exe";
#else
  return folder + name;
#endif
}

#ifdef _WIN32

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE childIn = nullptr, parentOut = nullptr, parentIn = nullptr, childOut = nullptr;
  if (!CreatePipe(&childIn, &parentOut, &inherit, 0)) return;
  if (!CreatePipe(&parentIn, &childOut, &inherit, 0)) return;
  // The parent's ends must not be inherited, or the child would hold its own input's write end
  // open and never see end of input.
  SetHandleInformation(parentOut, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(parentIn, HANDLE_FLAG_INHERIT, 0);
  std::string commandLine = "\"" + program + "\"";
  for (const auto& argument : arguments) commandLine += " \"" + argument + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  started_ = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                            nullptr, nullptr, &startup, &info);
  // The child holds its own copies now; closing the parent's copies lets reads see end of file
  // once the child exits.
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (started_) {
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
  }
  toChild_ = reinterpret_cast<std::intptr_t>(parentOut);
  fromChild_ = reinterpret_cast<std::intptr_t>(parentIn);
}

std::string ChildProcess::read_line() {
  std::string line;
  char c = 0;
  DWORD got = 0;
  while (ReadFile(reinterpret_cast<HANDLE>(fromChild_), &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') break;
    if (c != '\r') line += c;
  }
  return line;
}

int ChildProcess::finish() {
  if (finished_ || !started_) return exitCode_;
  CloseHandle(reinterpret_cast<HANDLE>(toChild_));
  toChild_ = -1;
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  // Waits at most 30 seconds before reading the exit code.
  WaitForSingleObject(process, 30000);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  exitCode_ = static_cast<int>(code);
  finished_ = true;
  return exitCode_;
}

ChildProcess::~ChildProcess() {
  finish();
  if (toChild_ != -1) CloseHandle(reinterpret_cast<HANDLE>(toChild_));
  if (fromChild_ != -1) CloseHandle(reinterpret_cast<HANDLE>(fromChild_));
  if (process_ != -1) CloseHandle(reinterpret_cast<HANDLE>(process_));
}

#else

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int input[2], output[2];
  if (::pipe(input) != 0) return;
  if (::pipe(output) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::dup2(output[1], 1);
    ::close(input[0]);
    ::close(input[1]);
    ::close(output[0]);
    ::close(output[1]);
    // execv takes a null-terminated array whose first entry is the program path.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  // A failed fork gives -1, so started_ stays false and finish returns -1.
  started_ = pid > 0;
  process_ = pid;
  toChild_ = input[1];
  fromChild_ = output[0];
}

std::string ChildProcess::read_line() {
  std::string line;
  char c = 0;
  while (::read(static_cast<int>(fromChild_), &c, 1) == 1) {
    if (c == '\n') break;
    line += c;
  }
  return line;
}

int ChildProcess::finish() {
  if (finished_ || !started_) return exitCode_;
  ::close(static_cast<int>(toChild_));
  toChild_ = -1;
  int status = 0;
  ::waitpid(static_cast<pid_t>(process_), &status, 0);
  // A child ended by a signal reports -1; one whose execv failed exits with 127.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  finished_ = true;
  return exitCode_;
}

ChildProcess::~ChildProcess() {
  finish();
  if (toChild_ != -1) ::close(static_cast<int>(toChild_));
  if (fromChild_ != -1) ::close(static_cast<int>(fromChild_));
}

#endif

}  // namespace mendkit::test
