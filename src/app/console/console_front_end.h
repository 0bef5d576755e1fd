// The Linux face of the main dialog: a console front-end.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "app/dialog_view.h"

namespace mendkit {

class MendkitDialog;

// Prints the title, the folder field, the status lines and the buttons'
// states when they change, takes one command a line (empty line: the default
// button; "browse PATH"; "exit"; end of input: Exit), and writes message boxes
// to the error stream, acknowledging them itself without consuming input.
class ConsoleFrontEnd final : public DialogView {
 public:
  ConsoleFrontEnd(std::istream& in, std::ostream& out, std::ostream& err, bool terminal);

  // Initialises the dialog, runs started (when given) and serves commands
  // until it closes.
  void run(MendkitDialog& dialog, const std::function<void()>& started = {});

  void set_status_lines(const std::string& line1, const std::string& line2) override;
  void message_box(const std::string& text, const std::string& caption) override;
  void debug_log(const std::string& record) override;
  void set_control_text(int id, const std::string& text) override;
  void enable_control(int id, bool enabled) override;
  void set_window_text(const std::string& text) override;
  void apply_title_font() override {}
  void set_window_icons() override {}
  void redraw_now() override { show(true); }
  void close_dialog() override { open_ = false; }
  void end_dialog() override { open_ = false; }
  std::optional<std::string> prompt_open_file(const OpenFilePrompt& prompt) override;
  void stop_box(const std::string& text, const std::string& caption) override;
  // Runs right after initialisation, before the first command is read.
  void defer(std::function<void()> action) override { deferred_ = std::move(action); }

 private:
  struct Control {
    std::string text;
    bool enabled = true;
    std::string shown;  // what was printed last
    bool shownEnabled = true;
    bool printed = false;
  };

  void handle(MendkitDialog& dialog, const std::string& command);
  void box(const std::string& text, const std::string& caption, const char* kind);
  // Prints what changed; during a run status changes are printed at most
  // every 100 ms (on a terminal in place), and force prints them now.
  void show(bool force);
  void show_control(int id, const char* label, bool withState);
  void end_progress_line();

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool terminal_;
  bool open_ = true;
  std::map<int, Control> controls_;
  std::optional<std::string> browsePath_;
  std::function<void()> deferred_;
  bool statusPending_ = false;
  bool progressLineOpen_ = false;
  std::chrono::steady_clock::time_point lastStatusShown_{};
};

}  // namespace mendkit
