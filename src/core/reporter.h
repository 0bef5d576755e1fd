// What a run may do to the outside world: the two status lines, message
// boxes and the debugger log.
#pragma once

#include <string>

namespace mendkit {

// The Windows dialog, the Linux console front-end and the tests' recording
// fake each implement it.
class Reporter {
 public:
  virtual ~Reporter() = default;
  // Both status lines are always written together; "" clears a line.
  virtual void set_status_lines(const std::string& line1, const std::string& line2) = 0;
  // A modal box with an OK button and no icon; returns once acknowledged.
  virtual void message_box(const std::string& text, const std::string& caption) = 0;
  // One record on the debugger output channel, exactly as given.
  virtual void debug_log(const std::string& record) = 0;
};

}  // namespace mendkit
