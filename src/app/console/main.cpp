// Linux entry point: the program with its console front-end.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/mendkit_app.h"

namespace {

// A script may start the program with standard input, output or error
// closed. The next file opened would then take that descriptor, and the
// console's output or its boxes would be written into a patch, a target or
// the log file. /dev/null takes each closed one first.
void fill_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() hands out the lowest free descriptor, which is fd: the lower
    // ones are open by now.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened > fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fill_closed_standard_descriptors();
  mendkit::MendkitApp app(argc, argv);
  app.InitInstance();
  return app.ExitCode();
}
