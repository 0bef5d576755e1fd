#include "app/running_application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "support/child_process.h"

namespace mendkit {
namespace {

// A long name no other test or run uses, with a blank in it.
std::string unique_long_name() {
  // A clock count alone could repeat within one tick, so a process-wide counter is appended as
  // well.
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return "Mendkit Test " + std::to_string(stamp) + " " + std::to_string(counter++);
}

TEST(RunningApplication, MutexNameUsesUnderscoresForBlanks) {
  EXPECT_EQ(application_mutex_name("Tarnwick 2009"), "Global\\Tarnwick_2009");
  // Each blank becomes its own underscore, so two blanks give two.
  EXPECT_EQ(application_mutex_name("A  B"), "Global\\A__B");
}

TEST(RunningApplication, NotRunningWhenNobodyHoldsTheName) {
  EXPECT_FALSE(is_application_running(unique_long_name()));
}

TEST(RunningApplication, RunningWhileAnotherProcessHoldsTheName) {
  const std::string longName = unique_long_name();
  test::ChildProcess holder(test::helper_program("hold_name"),
                            {application_mutex_name(longName)});
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.read_line(), "held");
  EXPECT_TRUE(is_application_running(longName));
  // A zero exit code shows the helper ended cleanly after holding the name.
  EXPECT_EQ(holder.finish(), 0);
}

TEST(RunningApplication, NameIsFreeAgainOnceTheHolderEnds) {
  const std::string longName = unique_long_name();
  {
    test::ChildProcess holder(test::helper_program("hold_name"),
                              {application_mutex_name(longName)});
    ASSERT_EQ(holder.read_line(), "held");
    EXPECT_EQ(holder.finish(), 0);
  }
  // Once the holder has ended, the name is free again for this process's check.
  EXPECT_FALSE(is_application_running(longName));
  // This process now holds the name for as long as it runs.
  test::ChildProcess second(test::helper_program("hold_name"),
                            {application_mutex_name(longName)});
  EXPECT_EQ(second.read_line(), "exists");
}

}  // namespace
}  // namespace mendkit
