#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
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

// The names in a folder, to see that sending left nothing behind.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A run without a debugger (on Linux: without a listener) sends every record
// into the void, and must not wait: the sender waits up to a second a record
// only for a listener that is there but slow. Twenty records take well under
// a second unless one of them waits.
TEST(DebugOutput, WithoutAListenerRecordsAreDroppedAtOnce) {
  test::TempDir dir;
  struct Sink {
    const char* what;
    std::string socket;  // MENDKIT_DEBUG_SOCKET, "" for none
  };
  std::vector<Sink> sinks = {{"no sink named", ""}};
#ifndef _WIN32
  sinks.push_back({"nothing at the path", dir.file("absent.sock")});
  sinks.push_back({"a folder that is not there", dir.file("absent/debug.sock")});
  test::write_file(dir.file("plain"), "kept");
  sinks.push_back({"a regular file", dir.file("plain")});
  // A socket whose listener has gone: the name stays, nobody reads.
  const std::string gone = dir.file("gone.sock");
  {
    const int listener = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, gone.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(listener);
  }
  sinks.push_back({"a socket nobody reads", gone});
  sinks.push_back({"a path too long for a socket", dir.file(std::string(200, 'x'))});
#endif
  const std::set<std::string> before = names_in(dir.path());
  for (const Sink& sink : sinks) {
    const test::EnvironmentOverride named("MENDKIT_DEBUG_SOCKET", sink.socket);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) output_debug_string("nobody listens");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(500)) << sink.what;
  }
  EXPECT_EQ(names_in(dir.path()), before);
#ifndef _WIN32
  EXPECT_EQ(test::read_file(dir.file("plain")), "kept");
#endif
}

}  // namespace
}  // namespace mendkit::platform
