// The dialog's view when no window can be made: the texts a person would
// have watched become lines of the run's log, and nothing waits for a person.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/dialog_view.h"

namespace mendkit {

// Keeps control texts and states as a window would; hands on, as one line
// each, the status lines a person would have read: each file's first line
// ("Updating file 3: \a.dat", not its percentages or its repeats), any other
// new text of status line 2, and a final text (status line 1 with line 2
// cleared).
// Boxes never reach it: the reporting on top turns them into records.
class WindowlessView final : public DialogView {
 public:
  using Lines = std::function<void(const std::string& line)>;
  explicit WindowlessView(Lines lines) : lines_(std::move(lines)) {}

  void set_status_lines(const std::string& line1, const std::string& line2) override;
  void message_box(const std::string& text, const std::string& caption) override {
    lines_(caption + ": " + text);
  }
  void debug_log(const std::string& record) override;
  std::optional<std::string> prompt_open_file(const OpenFilePrompt&) override {
    return std::nullopt;
  }
  void set_control_text(int id, const std::string& text) override { texts_[id] = text; }
  void enable_control(int id, bool enabled) override { enabled_[id] = enabled; }
  void set_window_text(const std::string&) override {}
  void apply_title_font() override {}
  void set_window_icons() override {}
  void redraw_now() override {}
  void close_dialog() override { closed_ = true; }
  void end_dialog() override { closed_ = true; }
  void stop_box(const std::string& text, const std::string& caption) override {
    message_box(text, caption);
  }
  // Kept until run_deferred: there is no message loop to post it to.
  void defer(std::function<void()> action) override { deferred_ = std::move(action); }
  bool windowless() const override { return true; }

  // Runs what was deferred inside the guarded dispatch, reporting an error
  // that ends it through view (the reporting on top of this one).
  void run_deferred(DialogView& view);
  bool closed() const { return closed_; }
  std::string text(int id) const;

 private:
  Lines lines_;
  std::map<int, std::string> texts_;
  std::map<int, bool> enabled_;
  std::function<void()> deferred_;
  std::set<std::string> items_;  // what status line 2 was about since the last final text
  std::string lastFinal_;        // the last final text handed on
  bool closed_ = false;
};

}  // namespace mendkit
