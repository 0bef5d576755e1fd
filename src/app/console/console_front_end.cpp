// The console front-end's printing and its loop of status updates on Linux.
#include "app/console/console_front_end.h"

#include <unistd.h>

#include <iostream>

#include "app/guarded_dispatch.h"
#include "app/mendkit_app.h"
#include "app/mendkit_dialog.h"
#include "core/usage_text.h"
#include "platform/debug_output.h"

namespace mendkit {

namespace {

// The least gap between two unforced status prints; show(false) holds back updates that come
// sooner.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);

// Control texts keep their line feeds; shown on one line they read as "\n".
std::string one_line(const std::string& text) {
  // Each line feed becomes a backslash and an n, so "a\nb" prints as a\nb on one line.
  std::string result;
  for (char c : text) {
    if (c == '\n') {
      result += "\\n";
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

// controls_ is a map keyed by control id, so any id reaches an entry on first use; these are the
// texts each control starts with.
ConsoleFrontEnd::ConsoleFrontEnd(std::istream& in, std::ostream& out, std::ostream& err,
                                 bool terminal)
    : in_(in), out_(out), err_(err), terminal_(terminal) {
  // The template's initial texts and states.
  controls_[kIdOk].text = "Build";
  controls_[kIdCancel].text = "Exit";
  controls_[kIdBrowse].text = "Browse..";
  controls_[kIdTitleLine].text = "Static";
  controls_[kIdStatusLine1].text = "Status:";
  controls_[kIdStatusLine2].text = "Status:";
  controls_[kIdFolderField].text = "";
}

// The view is attached before OnInitDialog so that the dialog's calls during initialisation reach
// this front-end; the deferred action is moved out and cleared before it runs, so it runs once.
void ConsoleFrontEnd::run(MendkitDialog& dialog, const std::function<void()>& started) {
  dialog.attach(*this);
  run_guarded(dialog.view(), [&] { dialog.OnInitDialog(); });
  if (started) run_guarded(dialog.view(), started);
  show(true);
  if (deferred_) {
    const auto action = std::move(deferred_);
    deferred_ = nullptr;
    run_guarded(dialog.view(), action);
    show(true);
  }
  std::string command;
  while (open_) {
    // When the input ends, the loop carries on as if exit had been typed, so the dialog gets its
    // cancel.
    if (!std::getline(in_, command)) command = "exit";
    handle(dialog, command);
    show(true);
  }
  out_.flush();
}

// An empty line presses OK only while it is enabled. "browse" must stand alone or be followed by a
// space, so "browsex" is unknown. browsePath_ is set only while OnBrowse runs, and "browse " with
// nothing after it leaves it empty, which the prompt takes as Cancel.
void ConsoleFrontEnd::handle(MendkitDialog& dialog, const std::string& command) {
  if (command.empty()) {
    if (controls_[kIdOk].enabled) run_guarded(dialog.view(), [&] { dialog.OnOK(); });
  } else if (command == "exit") {
    run_guarded(dialog.view(), [&] { dialog.OnCancel(); });
  } else if (command.rfind("browse", 0) == 0 && (command.size() == 6 || command[6] == ' ')) {
    browsePath_ = command.size() > 7 ? command.substr(7) : std::string();
    run_guarded(dialog.view(), [&] { dialog.OnBrowse(); });
    browsePath_.reset();
  } else {
    err_ << "Unknown command \"" << command
         << "\": press Enter for the default button, or type browse PATH or exit.\n";
  }
}

// Both lines are marked pending and an unforced show is tried, so a fast run prints them at most
// every 100 ms; set_control_text only marks them, and they are printed at the next show.
void ConsoleFrontEnd::set_status_lines(const std::string& line1, const std::string& line2) {
  controls_[kIdStatusLine1].text = line1;
  controls_[kIdStatusLine2].text = line2;
  statusPending_ = true;
  show(false);
}

void ConsoleFrontEnd::set_control_text(int id, const std::string& text) {
  controls_[id].text = text;
  if (id == kIdStatusLine1 || id == kIdStatusLine2) statusPending_ = true;
}

void ConsoleFrontEnd::enable_control(int id, bool enabled) { controls_[id].enabled = enabled; }

void ConsoleFrontEnd::set_window_text(const std::string&) {
  // The title line carries the same text and is shown instead.
}

void ConsoleFrontEnd::debug_log(const std::string& record) {
  platform::output_debug_string(record);
}

std::optional<std::string> ConsoleFrontEnd::prompt_open_file(const OpenFilePrompt&) {
  // The path comes with the browse command; an empty one means Cancel.
  if (!browsePath_ || browsePath_->empty()) return std::nullopt;
  return browsePath_;
}

void ConsoleFrontEnd::message_box(const std::string& text, const std::string& caption) {
  box(text, caption, "message");
}

void ConsoleFrontEnd::stop_box(const std::string& text, const std::string& caption) {
  box(text, caption, "stop");
}

// The dialog is printed in full first and any open progress line is ended, so the box starts on
// its own line after the state it reports.
void ConsoleFrontEnd::box(const std::string& text, const std::string& caption, const char* kind) {
  show(true);
  end_progress_line();
  err_ << "[" << kind << " box] " << caption << "\n" << text << "\n[OK]\n";
  err_.flush();
}

// With updates at 0, 30, 80 and 120 ms, the print at 0 holds back those at 30 and 80, and at 120
// the latest texts are printed. lastStatusShown_ starts at the clock's epoch, so the first update
// is never held back.
void ConsoleFrontEnd::show(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force) {
    // Within a run only the status lines move; they are shown at most every
    // 100 ms, so printing costs the run next to nothing.
    if (!statusPending_ || now - lastStatusShown_ < kStatusInterval) return;
    // Clearing both lines before anything was shown tells nothing.
    if (!controls_[kIdStatusLine1].printed && controls_[kIdStatusLine1].text.empty() &&
        controls_[kIdStatusLine2].text.empty()) {
      return;
    }
    // The first lines worth showing come with the whole dialog, title first.
    if (!controls_[kIdTitleLine].printed) {
      show(true);
      return;
    }
    // On a terminal, \r and the erase-to-end-of-line sequence overwrite the previous progress
    // line; progressLineOpen_ makes the next full print or box start on a new line.
    if (terminal_) {
      out_ << "\r\033[K" << one_line(controls_[kIdStatusLine1].text) << " | "
           << one_line(controls_[kIdStatusLine2].text) << std::flush;
      progressLineOpen_ = true;
    } else {
      show_control(kIdStatusLine1, "status 1", false);
      show_control(kIdStatusLine2, "status 2", false);
      out_.flush();
    }
    lastStatusShown_ = now;
    statusPending_ = false;
    return;
  }
  // A forced show goes through every control, but show_control skips the ones unchanged since they
  // were last printed.
  end_progress_line();
  show_control(kIdTitleLine, "title", false);
  show_control(kIdFolderField, "folder", false);
  show_control(kIdStatusLine1, "status 1", false);
  show_control(kIdStatusLine2, "status 2", false);
  show_control(kIdOk, "button", true);
  show_control(kIdBrowse, "button", true);
  show_control(kIdCancel, "button", true);
  lastStatusShown_ = now;
  statusPending_ = false;
  out_.flush();
}

void ConsoleFrontEnd::show_control(int id, const char* label, bool withState) {
  Control& control = controls_[id];
  // A control is printed when it was never printed or its text or enabled state changed since
  // then; the enabled state counts even for controls printed without it.
  if (control.printed && control.shown == control.text && control.shownEnabled == control.enabled) {
    return;
  }
  out_ << label << ": ";
  if (withState) {
    out_ << control.text << (control.enabled ? " (enabled)" : " (disabled)");
  } else {
    out_ << one_line(control.text);
  }
  out_ << '\n';
  control.shown = control.text;
  control.shownEnabled = control.enabled;
  control.printed = true;
}

void ConsoleFrontEnd::end_progress_line() {
  if (!progressLineOpen_) return;
  out_ << '\n';
  progressLineOpen_ = false;
}

std::string dialog_unavailable() { return {}; }

// The status line is overwritten in place only when standard output is a terminal; the run always
// returns a default DialogEnd.
DialogEnd DoModal(MendkitDialog& dialog, const std::function<void()>& started) {
  ConsoleFrontEnd frontEnd(std::cin, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
  frontEnd.run(dialog, started);
  return {};
}

void show_usage(const std::string& programFileName) {
  std::cout << usage_text(programFileName, true) << std::flush;
}

}  // namespace mendkit
