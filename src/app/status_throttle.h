// The two status lines as a run sets them, handed to the window only when a
// text changed and at most once an interval, since each hand-over costs more
// than the block it reports (under Wine, a round trip to the X server).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mendkit {

class StatusLineThrottle {
 public:
  // send(line, text) sets status line 0 or 1 on the window; now() is a
  // clock in milliseconds.
  using Send = std::function<void(int line, const std::string& text)>;
  using Clock = std::function<std::uint64_t()>;

  StatusLineThrottle(Send send, Clock now, std::uint64_t intervalMs = 50)
      : send_(std::move(send)), now_(std::move(now)), interval_(intervalMs) {}

  // Takes the run's newest texts. They reach the window at once when the
  // interval has passed since the last hand-over, or when line 2 is empty (a
  // run's final text); otherwise they wait for the next one, or for flush().
  // True when they were handed over.
  bool set(const std::string& line1, const std::string& line2);

  // Hands over what waits, now: before a box and whenever the run gives the
  // user a moment, the window shows exactly the run's texts. True when
  // anything changed on the window.
  bool flush();

  // The window's lines were set some other way: the next texts go over whole.
  void forget() { known_[0] = known_[1] = false; }

 private:
  Send send_;
  Clock now_;
  std::uint64_t interval_;
  std::uint64_t last_ = 0;
  bool handedOver_ = false;  // anything handed over yet
  bool waiting_ = false;
  std::string wanted_[2];
  std::string shown_[2];
  bool known_[2] = {false, false};  // shown_ is what the window shows
};

}  // namespace mendkit
