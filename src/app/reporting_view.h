// The dialog's window as the runs see it: the front-end's view, with the
// reporting the command line asks for on top.
#pragma once

#include <string>

#include "app/dialog_view.h"
#include "platform/append_file.h"

namespace mendkit {

// "-log FILE" appends every debugger record to FILE as well; an unattended
// install ("-install_patch_data") and any run without a window show no box
// that would wait for a person: a box's caption and text become one
// debugger record "<caption>: <text>" (and a line on standard error).
class ReportingView final : public DialogView {
 public:
  // logPath empty: no log file. A log file that cannot be opened is said
  // once in the debugger log and on standard error; the run goes on.
  ReportingView(DialogView& window, bool unattended, const std::string& logPath);

  // True once an unattended run met a file error (the stop box's case).
  bool stop_box_shown() const { return stopBoxShown_; }
  // A line for the log file alone, not a debugger record: what a run
  // without a window says in place of its window.
  void log_line(const std::string& text);

  void set_status_lines(const std::string& line1, const std::string& line2) override {
    window_.set_status_lines(line1, line2);
  }
  void message_box(const std::string& text, const std::string& caption) override;
  void debug_log(const std::string& record) override;
  std::optional<std::string> prompt_open_file(const OpenFilePrompt& prompt) override {
    return window_.prompt_open_file(prompt);
  }
  void set_control_text(int id, const std::string& text) override {
    window_.set_control_text(id, text);
  }
  void enable_control(int id, bool enabled) override { window_.enable_control(id, enabled); }
  void set_window_text(const std::string& text) override { window_.set_window_text(text); }
  void apply_title_font() override { window_.apply_title_font(); }
  void set_window_icons() override { window_.set_window_icons(); }
  void redraw_now() override { window_.redraw_now(); }
  void close_dialog() override { window_.close_dialog(); }
  void end_dialog() override { window_.end_dialog(); }
  void stop_box(const std::string& text, const std::string& caption) override;
  void defer(std::function<void()> action) override { window_.defer(std::move(action)); }

 private:
  void unattended_box(const std::string& text, const std::string& caption);

  DialogView& window_;
  bool unattended_;
  bool stopBoxShown_ = false;
  platform::AppendFile log_;
};

// One log-file line: local time stamp, a tab, and the record with "\" written
// as "\\" and line feeds as "\n".
std::string log_file_line(const std::string& timeStamp, const std::string& record);

// The local time as "YYYY-MM-DD HH:MM:SS.mmm".
std::string local_time_stamp();

}  // namespace mendkit
