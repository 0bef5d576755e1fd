// Handing the status lines to the window: changed texts only, at most once
// an interval, and everything at once before a box or at a run's end.
#include "app/status_throttle.h"

namespace mendkit {

bool StatusLineThrottle::set(const std::string& line1, const std::string& line2) {
  wanted_[0] = line1;
  wanted_[1] = line2;
  waiting_ = true;
  const std::uint64_t now = now_();
  if (line2.empty() || !handedOver_ || now - last_ >= interval_) return flush();
  return false;
}

bool StatusLineThrottle::flush() {
  if (!waiting_) return false;
  waiting_ = false;
  last_ = now_();
  handedOver_ = true;
  bool changed = false;
  for (int line = 0; line < 2; ++line) {
    if (known_[line] && shown_[line] == wanted_[line]) continue;
    send_(line, wanted_[line]);
    shown_[line] = wanted_[line];
    known_[line] = true;
    changed = true;
  }
  return changed;
}

}  // namespace mendkit
