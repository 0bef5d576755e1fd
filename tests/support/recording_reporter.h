// A reporter that records every report in order, for tests to read back.
#pragma once

#include <string>
#include <vector>

#include "core/reporter.h"

namespace mendkit::test {

struct Report {
  enum class Kind { statusLines, messageBox, debugLog } kind;
  std::string first;   // status line 1, box text, or the debug record
  std::string second;  // status line 2, box caption, or empty

  bool operator==(const Report&) const = default;
};

class RecordingReporter : public Reporter {
 public:
  void set_status_lines(const std::string& line1, const std::string& line2) override {
    reports.push_back({Report::Kind::statusLines, line1, line2});
  }
  void message_box(const std::string& text, const std::string& caption) override {
    reports.push_back({Report::Kind::messageBox, text, caption});
  }
  void debug_log(const std::string& record) override {
    reports.push_back({Report::Kind::debugLog, record, {}});
  }

  std::vector<Report> of_kind(Report::Kind kind) const {
    std::vector<Report> found;
    for (const auto& report : reports) {
      if (report.kind == kind) found.push_back(report);
    }
    return found;
  }

  std::vector<Report> reports;
};

}  // namespace mendkit::test
