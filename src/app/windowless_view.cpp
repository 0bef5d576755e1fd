// A run's progress without a window: its status lines as log lines.
#include "app/windowless_view.h"

#include "app/guarded_dispatch.h"
#include "app/mendkit_dialog.h"
#include "platform/debug_output.h"

namespace mendkit {

void WindowlessView::set_status_lines(const std::string& line1, const std::string& line2) {
  texts_[kIdStatusLine1] = line1;
  texts_[kIdStatusLine2] = line2;
  if (line2.empty()) {
    // A final text stands in line 1 alone; it ends what the items belong to.
    items_.clear();
    if (!line1.empty() && line1 != lastFinal_) lines_(line1);
    lastFinal_ = line1;
    return;
  }
  // A run names its item before the colon ("Adding file 2: \b.dat (33%)"):
  // a new item is one line, its percentages none. The packer names each file
  // twice, as it counts the folder and as it writes the file: once is enough.
  if (items_.insert(line2.substr(0, line2.find(": "))).second) lines_(line2);
}

void WindowlessView::debug_log(const std::string& record) { platform::output_debug_string(record); }

void WindowlessView::run_deferred(DialogView& view) {
  if (!deferred_) return;
  const auto action = std::move(deferred_);
  deferred_ = nullptr;
  run_guarded(view, action);
}

std::string WindowlessView::text(int id) const {
  const auto found = texts_.find(id);
  return found == texts_.end() ? std::string() : found->second;
}

}  // namespace mendkit
