#include "platform/debug_output.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/environment.h"
#include "support/temp_dir.h"
#endif

namespace mendkit::platform {
namespace {

#ifndef _WIN32
TEST(DebugOutput, EachRecordIsOneDatagramExactlyAsGiven) {
  test::TempDir dir;
  const std::string path = dir.file("debug.sock");
  const int listener = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  {
    test::EnvironmentOverride sink("MENDKIT_DEBUG_SOCKET", path);
    output_debug_string("Patch Update Details:");
    output_debug_string("\n\n");
    output_debug_string("    Digital Partner: ");
  }
  output_debug_string("dropped: no sink named");
  char buffer[256];
  std::vector<std::string> received;
  for (;;) {
    const ssize_t got = ::recv(listener, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0) break;
    received.emplace_back(buffer, static_cast<std::size_t>(got));
  }
  ::close(listener);
  EXPECT_EQ(received,
            (std::vector<std::string>{"Patch Update Details:", "\n\n", "    Digital Partner: "}));
}
#endif

TEST(DebugOutput, WithoutAListenerNothingHappens) {
  output_debug_string("nobody listens");
  SUCCEED();
}

}  // namespace
}  // namespace mendkit::platform
