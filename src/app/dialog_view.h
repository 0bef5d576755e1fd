// What the main dialog does to its window: control texts, enabled states,
// redraws, closing, the file-open prompt and the boxes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/file_prompt.h"
#include "core/reporter.h"

namespace mendkit {

// The Windows dialog host and the Linux console front-end implement it;
// tests record it.
class DialogView : public Reporter, public FilePrompt {
 public:
  virtual void set_control_text(int id, const std::string& text) = 0;
  virtual void enable_control(int id, bool enabled) = 0;
  // The dialog window's own text, shown on the taskbar.
  virtual void set_window_text(const std::string& text) = 0;
  // The bold title font on the title line, and the window icons.
  virtual void apply_title_font() = 0;
  virtual void set_window_icons() = 0;
  // Repaints the whole dialog at once, before a long run starts.
  virtual void redraw_now() = 0;
  // Closes the dialog as a WM_CLOSE does; the dialog then ends.
  virtual void close_dialog() = 0;
  // Ends the dialog at once (Exit, Escape).
  virtual void end_dialog() = 0;
  // A box with a stop icon, for file errors that ended an action.
  virtual void stop_box(const std::string& text, const std::string& caption) = 0;
  // Runs action once the dialog is shown and waits for input (Windows:
  // through a posted message; the console: right after initialisation).
  virtual void defer(std::function<void()> action) = 0;
  // True for the view of a run without a window: nobody sees its texts or
  // could press OK in a box.
  virtual bool windowless() const { return false; }
};

}  // namespace mendkit
