// The status lines reach the window only when changed and at most every
// 50 ms, yet show exactly the run's texts at its end and before a box.
#include "app/status_throttle.h"

#include <gtest/gtest.h>

#include <vector>

namespace mendkit {
namespace {

struct Window {
  std::uint64_t clock = 1000;
  std::vector<std::string> sent;  // "line: text" in order
  std::string lines[2] = {"Status:", "Status:"};
  StatusLineThrottle throttle{[this](int line, const std::string& text) {
                                sent.push_back(std::to_string(line) + ": " + text);
                                lines[line] = text;
                              },
                              [this] { return clock; }};
};

TEST(StatusLineThrottle, SendsChangedTextsAtMostEveryIntervalAndEverythingAtTheEnd) {
  Window window;
  window.throttle.set("", "");  // the first texts go at once, even empty ones
  EXPECT_EQ(window.sent, (std::vector<std::string>{"0: ", "1: "}));
  window.sent.clear();
  window.clock += 10;
  window.throttle.set("Total files to be updated 2", "Updating file 1: \\a");  // too soon
  window.throttle.set("Total files to be updated 2", "Updating file 1: \\a (0%)");
  EXPECT_TRUE(window.sent.empty());
  window.clock += 50;
  window.throttle.set("Total files to be updated 2", "Updating file 1: \\a (50%)");
  EXPECT_EQ(window.sent, (std::vector<std::string>{"0: Total files to be updated 2",
                                                   "1: Updating file 1: \\a (50%)"}));
  window.sent.clear();
  window.clock += 1;
  window.throttle.set("Total files to be updated 2", "Updating file 2: \\b");
  EXPECT_TRUE(window.sent.empty());
  // A box, or the dialog waiting for input again: the newest texts, now,
  // and only the line that changed.
  EXPECT_TRUE(window.throttle.flush());
  EXPECT_EQ(window.sent, (std::vector<std::string>{"1: Updating file 2: \\b"}));
  EXPECT_FALSE(window.throttle.flush());
  window.sent.clear();
  window.clock += 1;
  window.throttle.set("Completed - 2 files updated.", "");  // a final text: at once
  EXPECT_EQ(window.lines[0], "Completed - 2 files updated.");
  EXPECT_EQ(window.lines[1], "");
  // Set another way, the lines are sent whole next time.
  window.throttle.forget();
  window.clock += 100;
  window.throttle.set("Completed - 2 files updated.", "");
  EXPECT_EQ(window.sent.size(), 4u);
}

}  // namespace
}  // namespace mendkit
