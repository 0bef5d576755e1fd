/*
 * Backs the recording dialog view with maps. Control texts start from fixed initial strings and
 * change through set_control_text or set_status_lines. Enabled states count as enabled until
 * enable_control stores one. Every report is appended in order, so of_kind can filter it.
 */
#include "support/recording_view.h"

#include "app/mendkit_dialog.h"

namespace mendkit::test {

RecordingView::RecordingView() {
  // The template's initial texts; every control starts enabled.
  texts[kIdOk] = "Build";
  texts[kIdCancel] = "E&xit";
  texts[kIdBrowse] = "Browse..";
  texts[kIdTitleLine] = "Static";
  texts[kIdStatusLine1] = "Status:";
  texts[kIdStatusLine2] = "Status:";
  texts[kIdFolderField] = "";
}

void RecordingView::set_status_lines(const std::string& line1, const std::string& line2) {
  texts[kIdStatusLine1] = line1;
  texts[kIdStatusLine2] = line2;
  reports.push_back({Report::Kind::statusLines, line1, line2});
}

bool RecordingView::is_enabled(int id) const {
  const auto found = enabled_.find(id);
  // An id never passed to enable_control counts as enabled.
  return found == enabled_.end() || found->second;
}

std::string RecordingView::text(int id) const {
  const auto found = texts.find(id);
  return found == texts.end() ? std::string() : found->second;
}

std::vector<Report> RecordingView::of_kind(Report::Kind kind) const {
  std::vector<Report> found;
  for (const auto& report : reports) {
    if (report.kind == kind) found.push_back(report);
  }
  return found;
}

}  // namespace mendkit::test
