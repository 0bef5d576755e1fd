// A dialog view that keeps every control's text and state and records every
// report in order, for tests of the dialog's logic.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/application_settings.h"
#include "app/dialog_view.h"
#include "support/recording_reporter.h"

namespace mendkit::test {

class RecordingView : public DialogView {
 public:
  RecordingView();

  void set_status_lines(const std::string& line1, const std::string& line2) override;
  void message_box(const std::string& text, const std::string& caption) override {
    reports.push_back({Report::Kind::messageBox, text, caption});
  }
  void debug_log(const std::string& record) override {
    reports.push_back({Report::Kind::debugLog, record, {}});
  }
  void set_control_text(int id, const std::string& text) override { texts[id] = text; }
  void enable_control(int id, bool enabled) override { enabled_[id] = enabled; }
  void set_window_text(const std::string& text) override { windowText = text; }
  void apply_title_font() override { titleFontApplied = true; }
  void set_window_icons() override { iconsSet = true; }
  void redraw_now() override { ++redraws; }
  void close_dialog() override { closed = true; }
  void end_dialog() override { ended = true; }
  std::optional<std::string> prompt_open_file(const OpenFilePrompt& prompt) override {
    lastPrompt = prompt;
    return nextChoice;
  }
  void stop_box(const std::string& text, const std::string& caption) override {
    stopBoxes.push_back({Report::Kind::messageBox, text, caption});
  }
  // Kept until the test runs it, as a front-end would once the dialog shows.
  void defer(std::function<void()> action) override { deferred = std::move(action); }

  bool is_enabled(int id) const;
  std::string text(int id) const;
  std::vector<Report> of_kind(Report::Kind kind) const;

  std::map<int, std::string> texts;
  std::string windowText;
  std::vector<Report> reports;
  std::vector<Report> stopBoxes;
  std::function<void()> deferred;
  std::optional<std::string> nextChoice;
  std::optional<OpenFilePrompt> lastPrompt;
  int redraws = 0;
  bool titleFontApplied = false;
  bool iconsSet = false;
  bool closed = false;
  bool ended = false;

 private:
  std::map<int, bool> enabled_;
};

// Restores the process-wide settings when a test ends.
class SettingsGuard {
 public:
  SettingsGuard() : saved_(app_settings()) {}
  ~SettingsGuard() { app_settings() = saved_; }

 private:
  ApplicationSettings saved_;
};

}  // namespace mendkit::test
